#pragma once
// Where a run's messages reach the user. Every message is one line on
// standard error, "cantorivelle: " and its text; a host that has a place
// of its own to show it (a dialog, the page) shows it there too.
#include <iosfwd>
#include <string>

namespace cantorivelle {

// What a message is about, so that a host can choose where it goes: a
// window shows warnings and errors in a dialog, and only those.
enum class NoticeKind { information, warning, error };

class Notices {
 public:
  virtual ~Notices() = default;
  // One message, without the program's name and without a newline.
  virtual void notice(const std::string& text, NoticeKind kind = NoticeKind::information) = 0;
  // The run's melody is now kept in `path` (first kept, or kept elsewhere
  // from now on): a window names it in its title.
  virtual void melodyKeptIn(const std::string& path) { (void)path; }
};

// Each message on one line of a stream, after the program's name.
class StreamNotices : public Notices {
 public:
  explicit StreamNotices(std::ostream& out) : out_(out) {}
  void notice(const std::string& text, NoticeKind kind = NoticeKind::information) override;

 private:
  std::ostream& out_;
};

// The process's standard error.
Notices& standardErrorNotices();

}  // namespace cantorivelle
