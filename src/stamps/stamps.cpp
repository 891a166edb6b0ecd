#include "stamps/stamps.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/journal_writer.h"

#include "stamps/stamp_values.h"
#include "walk/caption.h"
#include "walk/page_ending.h"
#include "walk/page_io.h"
#include "walk/text_search.h"

namespace ts2 {
namespace {

constexpr std::string_view kMarkerEnd = " -->";
constexpr std::size_t kNotFound = std::string_view::npos;

// The first occurrence of a needle at or after a position that never decreases. A result that
// still lies ahead is reused, so a page full of opening markers without a closing one is
// scanned once, not once per marker.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  std::size_t NextFrom(std::size_t from) {
    if (!searched_ || (found_ != kNotFound && found_ < from)) {
      found_ = FindText(text_, needle_, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view needle_;
  std::size_t found_ = kNotFound;
  bool searched_ = false;
};

}  // namespace

std::string_view StampNameOf(Operation operation) {
  if (operation == Operation::kSizeStamps) return kSizeStampName;
  if (operation == Operation::kDateStamps) return kDateStampName;
  return {};
}

bool StampPairFits(std::size_t e, std::size_t k) {
  // A closing marker before the " -->" (an opening marker whose "-->" lacks its blank) fences
  // no region; taking it as one would copy text backwards.
  return e != kNotFound && k != kNotFound && k >= e + kMarkerEnd.size() && k - e <= 30;
}

std::string_view StampRegionText(std::string_view text, std::size_t e, std::size_t k) {
  return text.substr(e + kMarkerEnd.size(), k - e - kMarkerEnd.size());
}

namespace {

// Gives the text that a stamp must show from its argument and its region as it stands.
using RegionValueSource =
    std::function<std::string(std::string_view argument, std::string_view region)>;

// ReplaceStamps, with the region handed to value too. Returns true and the new text in out
// when a region changed; false, out untouched, when the text stays as it is.
// changes, when given, gets every region replaced, in text order.
bool ReplaceStampRegions(std::string_view text, std::string_view name,
                         const RegionValueSource& value, std::string& out,
                         std::vector<RegionChange>* changes = nullptr) {
  const std::string opening = "<!-- " + std::string(name) + ":";
  const std::string closing = "<!-- /" + std::string(name);
  // Only the name part of the closing marker is tested; its next four characters go with it.
  const std::size_t closing_length = closing.size() + kMarkerEnd.size();
  ForwardFinder ends(text, kMarkerEnd);
  ForwardFinder closings(text, closing);

  std::string result;
  std::size_t copied = 0;  // the first character not yet in result
  std::size_t search = 0;
  while ((search = FindText(text, opening, search)) != kNotFound) {
    const std::size_t o = search;
    // The next search starts inside this pair, just after its ":", not after its closing marker.
    search = o + opening.size();
    // An opening marker inside a region already rewritten is not in the result any more.
    if (o < copied) continue;
    const std::size_t e = ends.NextFrom(search);
    const std::size_t k = closings.NextFrom(o);
    if (!StampPairFits(e, k)) continue;
    const std::string_view region = StampRegionText(text, e, k);
    const std::string wanted = value(text.substr(search, e - search), region);
    if (region == wanted) continue;
    if (result.empty()) result.reserve(text.size() + wanted.size());
    result.append(text.substr(copied, e + kMarkerEnd.size() - copied));
    if (changes != nullptr) changes->push_back({result.size(), wanted.size(), std::string(region)});
    result.append(wanted);
    const std::string_view closing_marker = text.substr(k, closing_length);
    result.append(closing_marker);
    copied = k + closing_marker.size();
  }
  if (copied == 0) return false;
  result.append(text.substr(copied));
  out = std::move(result);
  return true;
}

// The date stamps of text as a date walk meets them, with the regions they hold.
std::vector<std::pair<std::string, std::string>> DateStampsIn(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> stamps;
  std::string unused;
  ReplaceStampRegions(
      text, kDateStampName,
      [&](std::string_view argument, std::string_view region) {
        stamps.emplace_back(argument, region);
        return std::string(region);
      },
      unused);
  return stamps;
}

enum class Seen {
  kHolds,         // the page seen then, each stamp's value the text its region holds
  kValuesDiffer,  // the page seen then, but some value is another now
  kChanged,       // not the page seen then, or not known to be
};

// Tells whether a date walk would leave the page at path as it is. Asks for the values in the
// order the walk would, up to the first that differs.
Seen DateStampsStillHold(Tool& tool, JobHost& host, const std::string& path,
                         const DateStampsSeen& seen) {
  std::optional<FileSignature> now = SignatureOf(path);
  if (!now) return Seen::kChanged;
  if (seen.written) {
    // Still as the journal wrote it, and that write was this one: a page still queued has no
    // such signature yet, or an older one.
    JournalWriter* journal = ActiveJournal();
    std::optional<FileSignature> written =
        journal != nullptr ? journal->WrittenSignature(path) : std::nullopt;
    if (!written || *written != *now || now->size != seen.signature.size ||
        now->mtime_sec != seen.signature.mtime_sec ||
        now->mtime_nsec != seen.signature.mtime_nsec) {
      return Seen::kChanged;
    }
  } else if (*now != seen.signature) {
    return Seen::kChanged;
  }
  const PathInfo self{PathKind::kFile, now->size, LocalDateOf(now->mtime_sec), now->id};
  for (const auto& [argument, region] : seen.stamps) {
    if (StampValue(tool, host, path, kDateStampName, argument, &self) != region) {
      return Seen::kValuesDiffer;
    }
  }
  return Seen::kHolds;
}

// Returns the text that text was before changes (in its own positions, in text order).
std::string Reverted(std::string_view text, const std::vector<RegionChange>& changes) {
  std::string before;
  before.reserve(text.size());
  std::size_t copied = 0;
  for (const RegionChange& change : changes) {
    before.append(text.substr(copied, change.at - copied));
    before.append(change.was);
    copied = change.at + change.length;
  }
  before.append(text.substr(copied));
  return before;
}

std::optional<LocalDate> TodaysDate() {
  return LocalDateOf(static_cast<std::int64_t>(std::time(nullptr)));
}

std::int64_t Today() {
  const std::optional<LocalDate> today = TodaysDate();
  return today ? PackDate(*today) : 0;
}

}  // namespace

std::string ReplaceStamps(std::string_view text, std::string_view name,
                          const StampValueSource& value) {
  std::string out;
  if (!ReplaceStampRegions(text, name,
                           [&](std::string_view argument, std::string_view) {
                             return value(argument);
                           },
                           out)) {
    return std::string(text);
  }
  return out;
}

// How every date stamp begins: a page without it has none for the date walks to change.
constexpr std::string_view kDateStampOpening = "<!-- FileUpdate:";
static_assert(kDateStampOpening.substr(5, kDateStampName.size()) == kDateStampName);

namespace {

// Keeps the folder dates of the walk exact after the page at path was rewritten.
void NoteRewrite(Tool& tool, const std::string& path, const PageTimes& times) {
  if (!times.known || tool.job.FolderDates.empty()) return;
  const std::optional<LocalDate> before = LocalDateOf(times.before_sec);
  const std::optional<LocalDate> after = LocalDateOf(times.after_sec);
  NotePageRewritten(tool, path, before ? PackDate(*before) : 0, after ? PackDate(*after) : 0);
}

// The text that the second date walk would make of a page the first one changes to made, when
// the page's stamps that name it take the day of the write and every other stamp keeps the
// value the first walk found.
struct Guess {
  std::string text;
  std::vector<std::pair<std::string, std::string>> values;  // as the second walk asks for them
  std::vector<RegionChange> changes;                       // that lead back to made
};

std::optional<Guess> GuessSecondWalk(const std::string& path, std::string_view read,
                                     const std::string& made,
                                     const std::vector<std::pair<std::string, std::string>>& values,
                                     const std::string& today_text) {
  Guess guess;
  bool known_values = true;
  const bool differs = ReplaceStampRegions(
      made, kDateStampName,
      [&](std::string_view argument, std::string_view region) {
        std::string value;
        if (StampTarget(path, argument) == path) {
          value = today_text;
        } else {
          auto found = std::find_if(values.begin(), values.end(),
                                    [&](const auto& pair) { return pair.first == argument; });
          if (found == values.end()) {
            known_values = false;
            value = std::string(region);
          } else {
            value = found->second;
          }
        }
        guess.values.emplace_back(argument, value);
        return value;
      },
      guess.text, &guess.changes);
  // A guess that gave the page back the text it was read with would leave it unwritten, as
  // the first walk would not.
  if (!differs || !known_values || guess.text == read) return std::nullopt;
  return guess;
}

// The changes of a stamp pass as edits of the text it was given (changes stand where out has
// them).
std::vector<TextEdit> EditsOf(const std::vector<RegionChange>& changes, std::string_view out) {
  std::vector<TextEdit> edits;
  std::int64_t shift = 0;  // how much further on each change stands in out than in the text
  for (const RegionChange& change : changes) {
    const auto at = static_cast<std::size_t>(static_cast<std::int64_t>(change.at) - shift);
    edits.push_back({at, change.was.size(), std::string(out.substr(change.at, change.length))});
    shift += static_cast<std::int64_t>(change.length);
    shift -= static_cast<std::int64_t>(change.was.size());
  }
  return edits;
}

// Ends a page that the first date walk wrote as its guess (read) in the second date walk,
// which made out of made, the text the first walk itself had made: the page ends, and is
// dated, as if the guess had never been written.
void EndGuessedPage(Tool& tool, JobHost& host, const std::string& path, const std::string& read,
                    std::string_view ending, std::string_view made, const std::string* out,
                    const LastRead& last) {
  PageTimes times;
  if (out == nullptr) {
    // Left as the first walk made it, and dated as it dated it.
    PageWriteOptions as_made;
    as_made.mtime_ns = last.signature.mtime_sec * 1'000'000'000 + last.signature.mtime_nsec;
    RewritePage(host, path, read, made, ending, as_made, &times);
    return;
  }
  PageWriteOptions rewrite;
  rewrite.even_if_same = true;
  RewritePage(host, path, read, *out, ending, rewrite, &times);
  NoteRewrite(tool, path, times);
}

}  // namespace

void UpdatePageStamps(Tool& tool, JobHost& host, const std::string& path,
                      Operation operation) {
  const std::string_view name = StampNameOf(operation);
  if (name.empty()) return;
  host.SetTitle(JobCaption(tool.job));
  std::unordered_map<std::string, DateStampsSeen>& seen = tool.job.DateStamps;
  // A page that the first date walk wrote as it guessed the second would make it.
  std::vector<RegionChange> guessed;
  if (operation == Operation::kDateStamps) {
    auto known = seen.find(path);
    if (known != seen.end()) {
      const Seen now = DateStampsStillHold(tool, host, path, known->second);
      if (now == Seen::kHolds &&
          (known->second.guessed.empty() || known->second.guessed_day == Today())) {
        return;
      }
      if (now != Seen::kChanged) guessed = std::move(known->second.guessed);
    }
  }
  seen.erase(path);
  JournalWriter* journal = ActiveJournal();
  if (journal != nullptr) journal->RememberWrittenPages();
  std::string read;
  std::string ending;
  if (!ReadPage(host, path, read, &ending)) return;
  // The read has just asked the file system about the page: a stamp naming the page itself
  // needs not ask again.
  const LastRead& last = LastWholeRead();
  std::optional<PathInfo> self;
  if (last.buffer == read.data()) {
    self = PathInfo{PathKind::kFile, last.signature.size, LocalDateOf(last.signature.mtime_sec),
                    last.signature.id};
  }
  // Stamps are brought up to date in the text the first date walk made, as the page would
  // hold it had that walk not guessed.
  const std::string made = guessed.empty() ? std::string() : Reverted(read, guessed);
  const std::string_view text = guessed.empty() ? std::string_view(read) : std::string_view(made);

  // Only a date walk's own values tell what the next date walk would find; the size walk can
  // only tell a page that has no date stamp at all.
  std::vector<std::pair<std::string, std::string>> values;
  bool self_behind = false;  // a stamp naming the page shows a day other than today
  std::string today_text;
  std::string out;
  std::vector<RegionChange> changes;
  const bool changed = ReplaceStampRegions(
      text, name,
      [&](std::string_view argument, std::string_view) {
        bool names_page = false;
        std::string value =
            StampValue(tool, host, path, name, argument, self ? &*self : nullptr, &names_page);
        if (operation == Operation::kDateStamps) {
          if (names_page) {
            if (today_text.empty()) {
              const std::optional<LocalDate> today = TodaysDate();
              today_text = today ? FileDateText(*today) : std::string(kTargetNotFound);
            }
            self_behind = self_behind || value != today_text;
          }
          values.emplace_back(argument, value);
        }
        return value;
      },
      out, &changes);

  if (!guessed.empty()) {
    EndGuessedPage(tool, host, path, read, ending, text, changed ? &out : nullptr, last);
    return;
  }
  if (!changed) {
    if (self && SignatureSettled(last.signature) &&
        (operation == Operation::kDateStamps || FindText(text, kDateStampOpening) == kNotFound)) {
      // Every region holds its value.
      seen[path] = DateStampsSeen{last.signature, false, std::move(values), {}, 0};
    }
    return;
  }

  PageTimes times;
  if (operation == Operation::kSizeStamps && journal != nullptr && self &&
      FindText(out, kDateStampOpening) != kNotFound) {
    // The first date walk will read the page again, and most likely change it too.
    std::string refusal;
    if (journal->HoldPage(path, last.signature, text.size(), EditsOf(changes, out),
                          PageEnding(out, ending), &times, &refusal)) {
      return;
    }
    if (!refusal.empty()) {
      host.ReportProblem(path, refusal);
      return;
    }
  }
  // Once written, the page's stamps that name it show the day of the write; the second date
  // walk would only bring those up to date. When every other value stays as it is, that walk
  // can pass over the page if it is written so now.
  std::optional<Guess> guess;
  if (operation == Operation::kDateStamps && self_behind && journal != nullptr &&
      tool.job.AnotherDateWalkFollows) {
    guess = GuessSecondWalk(path, text, out, values, today_text);
  }
  const std::string& written = guess ? guess->text : out;
  WritePageIfChanged(host, path, text, written, ending, &times);
  if (times.known && journal != nullptr &&
      (operation == Operation::kDateStamps || FindText(written, kDateStampOpening) == kNotFound)) {
    // As the journal will have written it: the new text and its line break, dated then.
    DateStampsSeen& page = seen[path];
    page.signature.size =
        static_cast<std::int64_t>(written.size() + PageEnding(written, ending).size());
    page.signature.mtime_sec = times.after_sec;
    page.signature.mtime_nsec = times.after_nsec;
    page.written = true;
    if (guess) {
      page.stamps = std::move(guess->values);
      page.guessed = std::move(guess->changes);
      const std::optional<LocalDate> day = LocalDateOf(times.after_sec);
      page.guessed_day = day ? PackDate(*day) : 0;
    } else if (operation == Operation::kDateStamps) {
      page.stamps = DateStampsIn(written);
    }
  }
  NoteRewrite(tool, path, times);
}

}  // namespace ts2
