#pragma once
// The last JSON object trevok-cli printed: every --json run ends with one.
#include <QJsonDocument>
#include <QJsonObject>
#include <string>

namespace trevok::cli::testing {

inline QJsonObject LastJson(const std::string& out) {
    const auto end = out.find_last_not_of('\n');
    const auto start = out.rfind('\n', end);
    const std::string line = out.substr(start == std::string::npos ? 0 : start + 1);
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

}  // namespace trevok::cli::testing
