/*
 * Sorts the indices of a run into written, partly written and untouched, and puts that into one
 * line of text. Lookups are linear searches over short lists, and the order in which indices were
 * recorded or planned is kept.
 */
#include "operations/WriteAccount.h"

#include <algorithm>

#include "device/WriteProgress.h"

namespace trevok {

namespace {

std::string Indices(const std::vector<int>& indices) {
    // An empty list would give a bare "indices ", so AccountText leaves out groups that have none.
    std::string s = indices.size() == 1 ? "index " : "indices ";
    for (std::size_t i = 0; i < indices.size(); ++i)
        s += (i ? ", " : "") + std::to_string(indices[i]);
    return s;
}

bool Has(const std::vector<int>& v, int i) { return std::find(v.begin(), v.end(), i) != v.end(); }

}  // namespace

std::vector<int> NotReadBack(const TWriteAccount& a) {
    std::vector<int> indices;
    for (const int i : a.written)
        if (!Has(a.readBack, i)) indices.push_back(i);
    return indices;
}

// With 1 to 5 planned, a record of 1 written and read, and 3 partly written, the result is written
// 1, read back 1, partly 3, untouched 2, 4 and 5.
TWriteAccount AccountWrites(const std::vector<int>& planned,
                            const std::vector<TIndexRecord>& records,
                            const std::optional<TWriteReached>& partly) {
    TWriteAccount a;
    for (const TIndexRecord& r : records) {
        // The first record showing a full write decides for its index; later ones for the same
        // index are passed over.
        if (!r.Written || Has(a.written, r.Index)) continue;
        a.written.push_back(r.Index);
        if (r.Read) a.readBack.push_back(r.Index);
    }
    // A full write outranks a partial one, so no index is told twice.
    if (partly && !Has(a.written, partly->Index)) a.partly = partly;
    for (const int i : planned)
        if (!Has(a.written, i) && !(a.partly && a.partly->Index == i) && !Has(a.untouched, i))
            a.untouched.push_back(i);
    return a;
}

std::string AccountText(const TWriteAccount& a) {
    const std::vector<int> notReadBack = NotReadBack(a);
    std::vector<std::string> parts;
    if (!a.readBack.empty()) parts.push_back("written and read back: " + Indices(a.readBack));
    if (!notReadBack.empty()) parts.push_back("written, not read back: " + Indices(notReadBack));
    if (a.partly) parts.push_back(WriteReachedText(*a.partly));
    if (!a.untouched.empty()) parts.push_back("not touched: " + Indices(a.untouched));
    // Stays empty when no group has anything to tell, which callers can test for.
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
    return text;
}

}  // namespace trevok
