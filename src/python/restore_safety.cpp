/*
 * Bridges the core restore safety check to Python: the handler copies both texts into owned
 * strings, keeps only the pseudonyms from the key's pairs, runs the core check with the
 * interpreter lock released, and returns its warnings as a list of str.
 */
#include "restore_safety.hpp"

#include <string>
#include <vector>

#include "../core/restore_safety.hpp"

namespace vexil::py {

namespace {

constexpr Declaration CHECK = declare(
    "check_restore_safety(redacted: str, llm_output: str, key: dict[str, str]) -> list[str]",
    "Warnings about llm_output, the answer to redacted, before the pseudonyms\n"
    "of key are restored: a pseudonym that appears more often than it was sent\n"
    "(injection), one within 100 characters of an e-mail address, a link or a\n"
    "verb such as 'send' (exfiltration; one warning per pseudonym), and more\n"
    "reserved-range values than were sent (fabrication). Never raises for the\n"
    "texts: over the input ceiling it returns one warning that nothing was\n"
    "checked. The interpreter lock is released.");

Ref check_restore_safety(const Args<CHECK>& args) {
  const std::string redacted(args.take<"redacted">(as_text));
  const std::string output(args.take<"llm_output">(as_text));
  std::vector<std::string> pseudonyms;
  // Only the key's keys, the pseudonyms, reach the check; the originals are dropped.
  for (auto& [fake, original] : args.take<"key">(as_str_pairs))
    pseudonyms.push_back(std::move(fake));
  // Everything the lambda reads is a C++ copy, which is what lets it run without the lock.
  const std::vector<std::string> warnings =
      without_lock([&] { return core::check_restore_safety(redacted, output, pseudonyms); });
  return str_list(warnings);
}

}  // namespace

constinit const Function CHECK_RESTORE_SAFETY = define<CHECK, check_restore_safety>();

}  // namespace vexil::py
