#include "stamps/stamps.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/page_store.h"
#include "stamps/edit_in_place.h"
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

// The regions of name's stamps in text that value would have hold another text, as edits of
// text, in text order; value hears of every region, changed or not.
std::vector<TextEdit> StampRegionEdits(std::string_view text, std::string_view name,
                                       const RegionValueSource& value) {
  const std::string opening = "<!-- " + std::string(name) + ":";
  const std::string closing = "<!-- /" + std::string(name);
  // Only the name part of the closing marker is tested; its next four characters go with it.
  const std::size_t closing_length = closing.size() + kMarkerEnd.size();
  ForwardFinder ends(text, kMarkerEnd);
  ForwardFinder closings(text, closing);

  std::vector<TextEdit> edits;
  std::size_t copied = 0;  // the first character after the last pair rewritten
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
    std::string wanted = value(text.substr(search, e - search), region);
    if (region == wanted) continue;
    edits.push_back({e + kMarkerEnd.size(), region.size(), std::move(wanted)});
    copied = k + text.substr(k, closing_length).size();
  }
  return edits;
}

// The edits as the regions they leave in the edited text, in text order.
std::vector<RegionChange> ChangesOf(std::string_view text, const std::vector<TextEdit>& edits) {
  std::vector<RegionChange> changes;
  changes.reserve(edits.size());
  std::ptrdiff_t shift = 0;
  for (const TextEdit& edit : edits) {
    changes.push_back({static_cast<std::size_t>(static_cast<std::ptrdiff_t>(edit.at) + shift),
                       edit.text.size(), std::string(text.substr(edit.at, edit.length))});
    shift += static_cast<std::ptrdiff_t>(edit.text.size()) -
             static_cast<std::ptrdiff_t>(edit.length);
  }
  return changes;
}

// ReplaceStamps, with the region handed to value too. Returns true and the new text in out
// when a region changed; false, out untouched, when the text stays as it is. out is made at
// its exact size, with room for headroom more bytes. changes, when given, gets every region
// replaced, in text order.
bool ReplaceStampRegions(std::string_view text, std::string_view name,
                         const RegionValueSource& value, std::string& out,
                         std::vector<RegionChange>* changes = nullptr, std::size_t headroom = 0) {
  const std::vector<TextEdit> edits = StampRegionEdits(text, name, value);
  if (edits.empty()) return false;
  if (changes != nullptr) *changes = ChangesOf(text, edits);
  std::string result;
  result.reserve(EditedSize(text, edits) + headroom);
  std::size_t copied = 0;
  for (const TextEdit& edit : edits) {
    result.append(text.substr(copied, edit.at - copied));
    result.append(edit.text);
    copied = edit.at + edit.length;
  }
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
    // Still as the store wrote it, and that write was this one: a page still queued has no
    // such signature yet, or an older one.
    std::optional<FileSignature> written = tool.Store().WrittenSignature(path);
    if (!written || *written != *now || now->size != seen.signature.size ||
        now->mtime_sec != seen.signature.mtime_sec ||
        now->mtime_nsec != seen.signature.mtime_nsec) {
      return Seen::kChanged;
    }
  } else if (*now != seen.signature) {
    return Seen::kChanged;
  }
  const PathInfo self{PathKind::kFile, now->size, LocalDateOf(now->mtime_sec), now->id};
  if (!seen.held) return Seen::kHolds;
  for (const auto& [argument, region] : seen.held->stamps) {
    if (StampValue(tool, host, path, kDateStampName, argument, &self) != region) {
      return Seen::kValuesDiffer;
    }
  }
  return Seen::kHolds;
}

// Returns the text that text was before changes (in its own positions, in text order).
std::string Reverted(std::string_view text, const std::vector<RegionChange>& changes) {
  std::size_t size = text.size();
  for (const RegionChange& change : changes) size = size - change.length + change.was.size();
  std::string before;
  before.reserve(size);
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

// A page held back costs the date walk that reads it the page's bytes on disk beside the text
// it reads, as the journal's original: a larger page is written at once instead, so that no
// walk holds more than the page as read and the text it makes of it.
constexpr std::size_t kLargestHeldPage = std::size_t{16} << 20;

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

// What the second date walk would make of a page that the first one changes to made, when the
// page's stamps that name it take the day of the write and every other stamp keeps the value
// the first walk found.
struct Guess {
  std::vector<std::pair<std::string, std::string>> values;  // as the second walk asks for them
  std::vector<RegionChange> changes;                       // that lead back to made
};

// Turns made, in its own buffer, into the text the second date walk would make of it, and
// returns the guess; returns nothing, made left as it is, when no guess is to be written.
std::optional<Guess> GuessSecondWalk(const std::string& path, std::string_view read,
                                     std::string& made,
                                     const std::vector<std::pair<std::string, std::string>>& values,
                                     const std::string& today_text) {
  Guess guess;
  bool known_values = true;
  const std::vector<TextEdit> edits = StampRegionEdits(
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
      });
  // A guess that gave the page back the text it was read with would leave it unwritten, as
  // the first walk would not.
  if (edits.empty() || !known_values || EqualsEdited(read, made, edits)) return std::nullopt;
  guess.changes = ChangesOf(made, edits);
  EditInPlace(made, edits);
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

// Ends a page that the first date walk wrote as its guess (read, as read saw it) in the second
// date walk, which made out of made, the text the first walk itself had made: the page ends,
// and is dated, as if the guess had never been written.
void EndGuessedPage(Tool& tool, JobHost& host, const std::string& path, const PageRead& read,
                    const std::string& read_text, std::string_view ending, std::string_view made,
                    const std::string* out) {
  PageTimes times;
  if (out == nullptr) {
    // Left as the first walk made it, and dated as it dated it.
    PageWriteOptions as_made;
    if (read.disk) as_made.mtime_ns = read.disk->mtime_sec * 1'000'000'000 + read.disk->mtime_nsec;
    RewritePage(tool, host, path, read, read_text, made, ending, as_made, &times);
    return;
  }
  PageWriteOptions rewrite;
  rewrite.even_if_same = true;
  RewritePage(tool, host, path, read, read_text, *out, ending, rewrite, &times);
  NoteRewrite(tool, path, times);
}

// The key of the page at path in JobState.DateStamps: its path below the site's top folder.
// A large site's every page has one, and the top folder's path would be most of each.
std::string SeenKey(const Tool& tool, std::string_view path) {
  const std::string& root = tool.job.SiteRoot;
  if (!root.empty() && path.size() > root.size() + 1 && path.starts_with(root) &&
      path[root.size()] == kSeparator) {
    return std::string(path.substr(root.size() + 1));
  }
  return std::string(path);
}

// Returns what DateStampsSeen holds of a page whose date stamps are stamps: nothing when it has
// none.
std::unique_ptr<DateStampsHeld> HeldStamps(std::vector<std::pair<std::string, std::string>> stamps) {
  if (stamps.empty()) return nullptr;
  auto held = std::make_unique<DateStampsHeld>();
  held->stamps = std::move(stamps);
  return held;
}

// Returns whether the date walk may pass over the page at path, unchanged since the last stamp
// walk with every stamp still holding its value; otherwise puts into guessed the changes that
// lead back from the page to the text the first date walk made, when it wrote its guess.
bool DateStampsStand(Tool& tool, JobHost& host, const std::string& path,
                     std::vector<RegionChange>& guessed) {
  std::unordered_map<std::string, DateStampsSeen>& seen = tool.job.DateStamps;
  auto known = seen.find(SeenKey(tool, path));
  if (known == seen.end()) return false;
  const Seen now = DateStampsStillHold(tool, host, path, known->second);
  DateStampsHeld* held = known->second.held.get();
  if (now == Seen::kHolds && (held == nullptr || held->guessed.empty() ||
                              held->guessed_day == Today())) {
    return true;
  }
  if (now != Seen::kChanged && held != nullptr) guessed = std::move(held->guessed);
  return false;
}

// What one stamp pass over a page's text found and made.
struct StampPass {
  bool changed = false;
  std::string out;                  // the new text, when changed
  std::vector<RegionChange> changes;  // where out differs, in text order
  // The values of a date walk's stamps, in the order it asks for them: what the next date
  // walk would find.
  std::vector<std::pair<std::string, std::string>> values;
  bool self_behind = false;  // a stamp naming the page shows a day other than today
  std::string today_text;
};

// Brings every stamp of operation's name in text, the page at path's, up to date. self, when
// given, is what the page itself is now. The new text goes to pass.out, or, when in_place is
// given (the buffer text views), into that buffer itself.
StampPass RunStampPass(Tool& tool, JobHost& host, const std::string& path, Operation operation,
                       std::string_view text, const PathInfo* self,
                       std::string* in_place = nullptr) {
  const std::string_view name = StampNameOf(operation);
  StampPass pass;
  const RegionValueSource value_of = [&](std::string_view argument, std::string_view) {
    bool names_page = false;
    std::string value = StampValue(tool, host, path, name, argument, self, &names_page);
    // Only a date walk's own values tell what the next date walk would find; the size walk
    // can only tell a page that has no date stamp at all.
    if (operation == Operation::kDateStamps) {
      if (names_page) {
        if (pass.today_text.empty()) {
          const std::optional<LocalDate> today = TodaysDate();
          pass.today_text = today ? FileDateText(*today) : std::string(kTargetNotFound);
        }
        pass.self_behind = pass.self_behind || value != pass.today_text;
      }
      pass.values.emplace_back(argument, value);
    }
    return value;
  };
  if (in_place != nullptr) {
    const std::vector<TextEdit> edits = StampRegionEdits(text, name, value_of);
    pass.changed = !edits.empty();
    pass.changes = ChangesOf(text, edits);
    EditInPlace(*in_place, edits);
    return pass;
  }
  // A date walk's text may still be turned into its guess of the second walk, in place: the
  // room for that is asked for now, and costs no memory until it is used.
  const std::size_t headroom =
      operation == Operation::kDateStamps ? text.size() / 16 + 256 : std::size_t{0};
  pass.changed = ReplaceStampRegions(text, name, value_of, pass.out, &pass.changes, headroom);
  return pass;
}

// Keeps what a date walk needs to pass over the page at path without reading it, once the
// store has written written over it, dated as times say.
void NoteWrittenStamps(Tool& tool, const std::string& path, Operation operation,
                       const std::string& written, std::string_view ending,
                       const PageTimes& times, std::optional<Guess>& guess) {
  // As the store will have written it: the new text and its line break, dated then.
  DateStampsSeen& page = tool.job.DateStamps[SeenKey(tool, path)];
  page.signature.size =
      static_cast<std::int64_t>(written.size() + PageEnding(written, ending).size());
  page.signature.mtime_sec = times.after_sec;
  page.signature.mtime_nsec = times.after_nsec;
  page.written = true;
  if (guess) {
    page.held = std::make_unique<DateStampsHeld>();
    page.held->stamps = std::move(guess->values);
    page.held->guessed = std::move(guess->changes);
    const std::optional<LocalDate> day = LocalDateOf(times.after_sec);
    page.held->guessed_day = day ? PackDate(*day) : 0;
  } else if (operation == Operation::kDateStamps) {
    page.held = HeldStamps(DateStampsIn(written));
  }
}

}  // namespace

void UpdatePageStamps(Tool& tool, JobHost& host, const std::string& path,
                      Operation operation) {
  const std::string_view name = StampNameOf(operation);
  if (name.empty()) return;
  host.SetTitle(JobCaption(tool.job));
  // A page that the first date walk wrote as it guessed the second would make it.
  std::vector<RegionChange> guessed;
  if (operation == Operation::kDateStamps && DateStampsStand(tool, host, path, guessed)) return;
  tool.job.DateStamps.erase(SeenKey(tool, path));
  const bool remembers = tool.Store().RememberWrittenPages();
  std::string read_text;
  std::string ending;
  const std::optional<PageRead> read = ReadPage(tool, host, path, read_text, &ending);
  if (!read) return;
  // A read from disk has just asked the file system about the page: a stamp naming the page
  // itself needs not ask again.
  std::optional<PathInfo> self;
  if (read->disk) {
    self = PathInfo{PathKind::kFile, read->disk->size, LocalDateOf(read->disk->mtime_sec),
                    read->disk->id};
  }
  // Stamps are brought up to date in the text the first date walk made, as the page would
  // hold it had that walk not guessed.
  if (!guessed.empty()) {
    // The pass changes that text where it lies: beside the page as read, it is the one copy.
    std::string made = Reverted(read_text, guessed);
    const StampPass pass =
        RunStampPass(tool, host, path, operation, made, self ? &*self : nullptr, &made);
    EndGuessedPage(tool, host, path, *read, read_text, ending, made,
                   pass.changed ? &made : nullptr);
    return;
  }
  const std::string_view text = read_text;
  StampPass pass = RunStampPass(tool, host, path, operation, text, self ? &*self : nullptr);
  if (!pass.changed) {
    if (self && SignatureSettled(*read->disk) &&
        (operation == Operation::kDateStamps || FindText(text, kDateStampOpening) == kNotFound)) {
      // Every region holds its value.
      tool.job.DateStamps[SeenKey(tool, path)] =
          DateStampsSeen{*read->disk, false, HeldStamps(std::move(pass.values))};
    }
    return;
  }

  PageTimes times;
  if (operation == Operation::kSizeStamps && remembers && self && text.size() <= kLargestHeldPage &&
      FindText(pass.out, kDateStampOpening) != kNotFound) {
    // The first date walk will read the page again, and most likely change it too.
    std::string refusal;
    if (tool.Store().HoldPage(path, *read->disk, text.size(), EditsOf(pass.changes, pass.out),
                              PageEnding(pass.out, ending), &times, &refusal)) {
      tool.job.Tally.NoteChanged(path);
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
  if (operation == Operation::kDateStamps && pass.self_behind && remembers &&
      tool.job.AnotherDateWalkFollows) {
    guess = GuessSecondWalk(path, text, pass.out, pass.values, pass.today_text);
  }
  const std::string& written = pass.out;
  WritePageIfChanged(tool, host, path, *read, text, written, ending, &times);
  if (times.known && remembers &&
      (operation == Operation::kDateStamps || FindText(written, kDateStampOpening) == kNotFound)) {
    NoteWrittenStamps(tool, path, operation, written, ending, times, guess);
  }
  NoteRewrite(tool, path, times);
}

}  // namespace ts2
