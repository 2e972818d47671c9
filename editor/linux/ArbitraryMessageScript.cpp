/*
 * Takes a SAMFD script apart from left to right, with each helper removing its piece from the
 * front of a string_view.
 */
#include "ArbitraryMessageScript.h"

#include <charconv>

namespace
{
bool Skip(std::string_view& text, std::string_view expected)
{
  if (text.substr(0, expected.size()) != expected) return false;
  text.remove_prefix(expected.size());
  return true;
}

bool Integer(std::string_view& text, int& value)
{
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}
} // namespace

bool ParseArbitraryMessageScript(std::string_view script, ArbitraryMessageScript& out)
{
  int size = 0;
  if (!Skip(script, "SAMFD(") || !Integer(script, out.msgTag) || !Skip(script, ", ") ||
      !Integer(script, size) || !Skip(script, ", '"))
    return false;
  // The first quote must begin the closing "')", so text after the call is refused. "SAMFD(-1, 5,
  // 'YWJj')" yields YWJj.
  const size_t close = script.find('\'');
  if (close == std::string_view::npos || script.substr(close) != "')") return false;
  // Points into the caller's text, which must outlive the result.
  out.base64 = script.substr(0, close);
  return true;
}
