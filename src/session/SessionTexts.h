#pragma once
// What a box session says when a connection does not get as far as it should, in the words of
// trevok-cli and of a site run (the window keeps the captions of its language file).
#include <string>

#include "operations/OperationRunner.h"
#include "operations/WriteAccount.h"

namespace trevok {

// "cannot open port PORT: WHY" ("cannot open port PORT" without a why).
[[nodiscard]] std::string CannotOpenMessage(const std::string& port, const std::string& why);
// "the box did not answer the WHAT within 2000 ms" (the reply time-out).
[[nodiscard]] std::string NoAnswerMessage(const std::string& what);
// "lost the line to the box on PORT: WHY", with LostLineText() when the line said nothing.
[[nodiscard]] std::string LostLineMessage(const std::string& port, const std::string& why);
// "cannot WHAT: port PORT is not open", or the refusal's own text after "cannot WHAT: ".
[[nodiscard]] std::string RefusedMessage(const std::string& what, const std::string& port,
                                         TRefusal refusal);
// Why an operation that did not succeed stopped, in one line ("" for one that did). port names
// the line; lastSent is what went to the box last, as people read it. With account, the line
// ends in what was written where; otherwise in how far a write got.
[[nodiscard]] std::string OperationFailureMessage(const TOperationResult& r,
                                                  const std::string& port,
                                                  const std::string& lastSent,
                                                  const TWriteAccount* account = nullptr);

}  // namespace trevok
