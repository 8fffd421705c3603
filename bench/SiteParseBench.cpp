// The site reader on files of the largest size it takes (16 MiB), in the shapes that cost
// most: a list of nothing but zeros, one object with very many members, very many boxes,
// a valid site as large as one may be, one long string, deep nesting. Each file is read by
// a fresh process of this program (ReadSiteFile, as `trevok-cli site check` reads it), so
// the peak memory is that of the read alone. Goal: under 1 s and under 100 MB for each.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/JsonText.h"
#include "files/SiteFile.h"

namespace {

constexpr std::size_t kBytes = 16u << 20;

// Repeats piece until the text is 16 MiB, then closes it.
std::string Fill(const std::string& open, const std::function<std::string(std::size_t)>& piece,
                 const std::string& close) {
    std::string text = open;
    for (std::size_t i = 0;; ++i) {
        const std::string p = piece(i);
        if (text.size() + p.size() + close.size() > kBytes) break;
        text += p;
    }
    text += close;
    text.resize(kBytes, ' ');  // trailing blanks: still the same document
    return text;
}

std::string Box(std::size_t i, int indices) {
    std::string b = "{\"name\": \"box" + std::to_string(i) + "\", \"port\": \"/dev/ttyUSB" +
                    std::to_string(i) +
                    "\", \"model\": 100, \"outputResolution\": 2, \"loop\": {\"LR\": 0, "
                    "\"LT\": 0}, \"indices\": {";
    for (int n = 1; n <= indices; ++n) {
        b += std::string(n > 1 ? ", " : "") + "\"" + std::to_string(n) + "\": {";
        for (int f = 0; f < trevok::kSiteIndexFieldCount; ++f)
            b += std::string(f ? ", " : "") + "\"" +
                 std::string(trevok::FieldName(trevok::FieldAt(f))) + "\": " +
                 (f < 16   ? "0"
                  : f < 18 ? "100"
                           : "50");
        b += "}";
    }
    return b + "}}";
}

struct TShape {
    const char* name;
    std::function<std::string()> make;
};

const std::string kHead = "{\"format\": 1, \"site\": \"bench\", \"boxes\": [";

const TShape kShapes[] = {
    {"zeros",
     [] {
         return Fill(
             "[", [](std::size_t i) { return i ? ",0" : "0"; }, "]");
     }},
    {"members",
     [] {
         return Fill(
             "{",
             [](std::size_t i) {
                 return std::string(i ? "," : "") + "\"m" + std::to_string(i) + "\":0";
             },
             "}");
     }},
    {"boxes",
     [] {
         return Fill(
             kHead, [](std::size_t i) { return (i ? "," : "") + Box(i, 0); }, "]}");
     }},
    {"largest-valid-site",
     [] {
         // Full boxes (ten indices each) up to what the reader takes.
         std::string text = kHead;
         const std::size_t boxes = trevok::kMaxJsonValues / 250;
         for (std::size_t i = 0; i < boxes; ++i) text += (i ? "," : "") + Box(i, 10);
         text += "]}";
         text.resize(kBytes, ' ');
         return text;
     }},
    {"long-string",
     [] {
         std::string text = "{\"format\": 1, \"site\": \"";
         text += std::string(kBytes - text.size() - 2, 'x');
         return text + "\"}";
     }},
    {"escapes",
     [] {
         return Fill(
             "[\"", [](std::size_t) { return "\\u00e4\\n"; }, "\"]");
     }},
    {"deep",
     [] {
         return Fill(
             "", [](std::size_t) { return "["; }, "");
     }},
};

// Milliseconds of the read and peak resident megabytes of a process of this program that
// reads path (its own high-water mark: the spawning process's memory does not count).
bool Measure(const char* self, const std::string& path, double& ms, double& cpuMs, double& peakMb) {
    const std::string command = std::string(self) + " --read '" + path + "'";
    std::FILE* child = popen(command.c_str(), "r");
    if (!child) return false;
    char line[512];
    bool measured = false;
    while (std::fgets(line, sizeof line, child)) {
        double kb = 0;
        if (std::sscanf(line, "read_ms=%lf cpu_ms=%lf peak_kb=%lf", &ms, &cpuMs, &kb) == 3) {
            peakMb = kb / 1024.0;
            measured = true;
        } else {
            std::fputs(line, stdout);
        }
    }
    return pclose(child) == 0 && measured;
}

// VmHWM of /proc/self/status, in kB.
double PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kb = 0;
    while (status >> key)
        if (key == "VmHWM:" && status >> kb) return kb;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--read") {
        const auto start = std::chrono::steady_clock::now();
        if (const trevok::TResult<trevok::TSite> site = trevok::ReadSiteFile(argv[2])) {
            std::printf("  accepted: %zu boxes\n", site->boxes.size());
        } else {
            const std::string& what = site.Error().text;
            std::printf("  refused: %s\n", what.substr(what.find(": ") + 2, 70).c_str());
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // CPU time too: on a machine shared with builds the wall time is mostly waiting.
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
        std::printf("read_ms=%.1f cpu_ms=%.1f peak_kb=%.0f\n", ms, cpuMs, PeakKb());
        return 0;
    }
    char tmpl[] = "/tmp/site-parse-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string path = std::string(tmpl) + "/site.json";
    double worstMs = 0, worstCpuMs = 0, worstMb = 0;
    int rc = 0;
    for (const TShape& shape : kShapes) {
        {
            const std::string text = shape.make();
            std::ofstream(path, std::ios::binary) << text;
        }
        std::printf("%s:\n", shape.name);
        std::fflush(stdout);
        double ms = 0, cpuMs = 0, mb = 0;
        if (!Measure(argv[0], path, ms, cpuMs, mb)) {
            std::printf("  the reading process failed\n");
            rc = 1;
            continue;
        }
        std::printf("  ms=%.0f cpu_ms=%.0f peak_mb=%.1f\n", ms, cpuMs, mb);
        worstMs = std::max(worstMs, ms);
        worstCpuMs = std::max(worstCpuMs, cpuMs);
        worstMb = std::max(worstMb, mb);
    }
    std::remove(path.c_str());
    rmdir(tmpl);
    std::printf(
        "site-parse: mb=16 ms=%.0f peak_mb=%.1f cpu_ms=%.0f (the worst shape of each; goal "
        "under 1000 ms and 100 MB)\n",
        worstMs, worstMb, worstCpuMs);
    return rc;
}
