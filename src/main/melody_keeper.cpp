/*
 * Writes the growing melody to the run's own file, and finds the newest kept melody to go on from.
 * keep() encodes the score and submit() either writes it at once or leaves it in pending_ for the
 * worker. perform() records each outcome in written_, which sayWhatWasWritten() later turns into
 * notices on the thread that calls it. mutex_ guards pending_, stopping_ and written_. start()
 * must come before keep(), which does nothing while usable_ is false.
 */
#include "main/melody_keeper.h"

#include <pthread.h>
#include <signal.h>

#include "files/melody_file.h"
#include "files/quoted_path.h"
#include "formats/melody_notes.h"
#include "formats/midi_export.h"

namespace cantorivelle {

MelodyKeeper::~MelodyKeeper() { stopWorker(); }

void MelodyKeeper::start() {
  usable_ = true;
  try {
    const std::filesystem::path folder = keptMelodiesFolder();
    prepareKeptMelodiesFolder(folder);
    file_ = std::make_unique<KeptMelodyFile>(folder, keptMelodyStem(startTime_));
  } catch (const KeptMelodyError& error) {
    giveUp(error.what());
    return;
  }
  if (thread_ == KeepingThread::worker) {
    // The ending signals must reach the run's thread, which ends the run;
    // the worker is born with them blocked.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    worker_ = std::thread([this] { work(); });
    // A thread takes its creator's signal mask at birth, so the old mask can return once the
    // worker exists. Restoring it, instead of unblocking the three, keeps blocked whatever was
    // blocked before.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
}

void MelodyKeeper::giveUp(const std::string& reason) {
  usable_ = false;
  notices_.notice("warning: " + reason + "; the melody will not be kept", NoticeKind::warning);
}

std::string MelodyKeeper::whatIsKept() const {
  if (!path_) return "is not kept yet";
  const std::string where = "is kept in " + quotedPath(path_->string());
  return failing_ ? where + " only up to its note " + std::to_string(keptNotes_) : where;
}

void MelodyKeeper::keep(const ScoreTable& table) {
  if (!usable_) return;
  const std::size_t notes = melodyNotes(table).size();
  // Only the count is compared: going from 5 notes to 4 is kept like going from 5 to 6, and a
  // second call with 5 stops here.
  if (notes == givenNotes_) return;
  std::optional<std::vector<std::uint8_t>> bytes = encodeMidi(table);
  if (!bytes) return;
  // Set only after encoding succeeds, but before the write's outcome is known: a failed write is
  // not repeated until the count changes or the run finishes.
  givenNotes_ = notes;
  submit({std::move(*bytes), notes});
}

void MelodyKeeper::submit(Write write) {
  if (!worker_.joinable()) {
    perform(write);
    sayWhatWasWritten();
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    // Each write holds the whole melody, so replacing one not yet taken loses nothing: if 5 notes
    // wait while 4 are being written and 6 arrive, the 5 are skipped.
    pending_ = std::move(write);
  }
  wake_.notify_one();
}

void MelodyKeeper::perform(const Write& write) {
  Written written{write.notes, {}, {}};
  try {
    file_->write(write.bytes);
    written.path = file_->path();
  } catch (const std::exception& error) {
    // The failure travels as data, since an exception leaving the worker's function would end the
    // process.
    written.failure = error.what();
  }
  const std::lock_guard lock(mutex_);
  written_.push_back(std::move(written));
}

void MelodyKeeper::work() {
  for (;;) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    // Pending work is looked at before stopping_, so a melody handed over just before the stop is
    // still written.
    if (!pending_) return;
    const Write write = std::move(*pending_);
    pending_.reset();
    // perform() takes mutex_ itself, and submit() must not wait for the disk.
    lock.unlock();
    perform(write);
  }
}

// The worker writes what is pending, then ends.
void MelodyKeeper::stopWorker() {
  // True without a worker and also after an earlier stop, so the destructor may follow finish().
  if (!worker_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void MelodyKeeper::sayWhatWasWritten() {
  std::vector<Written> written;
  {
    const std::lock_guard lock(mutex_);
    // Taking the whole list under the lock lets the notices go out without holding up the worker.
    written.swap(written_);
  }
  for (Written& write : written) {
    if (!write.path) {
      if (!failing_) {
        // Set before whatIsKept() is called, so that the warning says up to which note the file
        // goes; later failures in a row stay silent.
        failing_ = true;
        notices_.notice("warning: " + write.failure + "; the melody " + whatIsKept() +
                            "; keeping is tried again at each fixed note",
                        NoticeKind::warning);
      }
      continue;
    }
    const std::optional<std::filesystem::path> before = path_;
    path_ = std::move(write.path);
    keptNotes_ = write.notes;
    if (before && *before != *path_) {
      notices_.notice("warning: " + quotedPath(before->string()) +
                          " no longer holds this run's melody (it was removed or replaced); the melody is kept in " +
                          quotedPath(path_->string()) + " from now on",
                      NoticeKind::warning);
    }
    if (failing_) {
      failing_ = false;
      notices_.notice("keeping goes on: the melody is kept in " + quotedPath(path_->string()) + " again");
    }
    // An empty `before` differs from any path, so the first file is announced as well as a change
    // of file.
    if (before != path_) notices_.melodyKeptIn(path_->string());
  }
}

void MelodyKeeper::finish(const ScoreTable& table) {
  keep(table);
  stopWorker();
  sayWhatWasWritten();
  // keep() passes over a count already given, even if its write failed, hence the direct
  // perform(). The worker has been joined by now, so file_ has a single user.
  if (usable_ && failing_) {
    // A last try, with the melody as it ends.
    if (std::optional<std::vector<std::uint8_t>> bytes = encodeMidi(table)) {
      perform({std::move(*bytes), melodyNotes(table).size()});
      sayWhatWasWritten();
    }
  }
  if (path_) {
    notices_.notice("the melody " + whatIsKept());
  } else if (failing_) {
    notices_.notice("warning: the melody could not be kept", NoticeKind::warning);
  }
}

ContinuedMelody continuedMelody(std::optional<int> noteLimit, std::time_t now, Notices& notices) {
  const std::vector<std::filesystem::path> folders = keptMelodiesFolders();
  const KeptMelodyList kept = keptMelodiesNewestFirst(folders, now);
  std::string unreadable;
  for (const std::string& reason : kept.unreadable) unreadable += (unreadable.empty() ? "" : "; ") + reason;
  if (kept.newestFirst.empty()) {
    // An unreadable folder is fatal only when no melody turned up in the others; otherwise it
    // becomes a warning.
    if (!unreadable.empty()) throw KeptMelodyError("--continue: " + unreadable);
    std::string where;
    for (const std::filesystem::path& folder : folders) {
      where += (where.empty() ? "" : " or ") + quotedPath(folder.string());
    }
    throw KeptMelodyError("--continue: no melody is kept in " + where + " yet");
  }
  if (!unreadable.empty()) notices.notice("warning: --continue: " + unreadable, NoticeKind::warning);
  for (const std::filesystem::path& path : kept.newestFirst) {
    try {
      return {path.string(), keysOfMelodyFile(path.string(), noteLimit)};
    } catch (const MelodyFileError& error) {
      // Its text begins with the option that opens a file; here it was --continue.
      std::string reason = error.what();
      if (reason.starts_with("--open ")) reason.erase(0, 7);
      notices.notice("warning: --continue skips " + reason, NoticeKind::warning);
    }
  }
  throw KeptMelodyError("--continue: none of the " + std::to_string(kept.newestFirst.size()) +
                         " kept melodies can be reopened");
}

}  // namespace cantorivelle
