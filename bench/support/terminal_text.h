// Text for people reads the module's own bytes (its gauge name, export names,
// version strings, the library name in every address): a control byte among
// them would reach the terminal and act on it (ESC clears the screen, moves
// the cursor, retitles the window). Every human-readable stream the programs
// write passes through this filter, which writes control characters as
// visible escapes instead: C0 controls other than newline and tab, DEL, and
// the C1 controls U+0080..U+009F in their UTF-8 form. The escape is the
// form JSON uses (\u001b), so JSON output passing through stays valid and
// means the same.
//
// The filter cannot tell a line break of the program's own from one inside a
// name, so text that comes from outside (the module's names and strings, a
// symbol's name, a file's name) is passed through visibleText where it is put
// into a line: there line feeds and tabs are escaped too, and a name cannot
// end a line early or forge one of its own.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace gb {

// `text` with every control character written as its escape: C0 controls
// (line feed, tab and carriage return included), DEL, and the C1 controls in
// their UTF-8 form. "a\nb" becomes the text a\u000ab.
std::string visibleText(std::string_view text);

// A stream buffer that escapes control characters on their way to `target`:
// ESC [ 2 J becomes the text \u001b[2J.
class ControlEscapingBuffer : public std::streambuf {
 public:
  explicit ControlEscapingBuffer(std::streambuf* target) : target_(target) {}
  ~ControlEscapingBuffer() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void put(unsigned char c);
  std::streambuf* target_;
  bool pendingC2_ = false;  // a 0xC2 lead byte, held until the next byte shows whether it starts a C1 control
};

}  // namespace gb
