/*
 * Builds the help texts from constant tables, so that the wording of commands and options stays
 * apart from the layout. Each row of kCommands holds a span, over one of the option arrays above
 * it or empty; UsageText walks the rows for their synopses, and CommandUsageText lays out the
 * single row it is given. Both use AppendOptions for the option columns. The tables live as long
 * as the program, so rows can be handed out by pointer or span.
 */
#include "cli/usage.h"

#include <array>

namespace ts2 {
namespace {

// The element type and the count come from the initializers, so a row is added without changing a
// size; each must be an OptionHelp for the deduction to work.
constexpr std::array kGlobalOptions = {
    OptionHelp{"--set FIELD=VALUE", "change one preference for this run (see prefs)"},
    OptionHelp{"-q, --quiet", "show no progress, warnings or summary; problems still show"},
    OptionHelp{"-h, --help", "print this help; COMMAND --help prints a command's"},
    OptionHelp{"--version", "print the version"},
};

constexpr std::array kProcessOptions = {
    OptionHelp{"--replace TEXT", "find TEXT in every page (one * wildcard; |M and |J are breaks)"},
    OptionHelp{"--with TEXT", "put TEXT in place of each match"},
    OptionHelp{"--yes", "with an empty --with, delete the matches without asking"},
    OptionHelp{"--tag-case", "change the letter case of HTML tags (TagCase, LvElem)"},
    OptionHelp{"--alt-text", "give every IMG tag ALT text (AltEnc, DefALT)"},
    OptionHelp{"--new-lines", "convert the line breaks of every page (NuLine)"},
    OptionHelp{"--stamps", "bring FileSize and FileUpdate stamps up to date"},
    OptionHelp{"--validation", "write the validation-links page (FilNam, LnkPfx, SitUrl)"},
    OptionHelp{"--index", "write the file list and the index page (FilFil, IdxFil, TemFil)"},
    OptionHelp{"--defaults", "also run the jobs that the saved defaults tick"},
    OptionHelp{"-n, --dry-run", "write nothing; print what would change, as diff -u"},
    OptionHelp{"--stat", "with --dry-run, print lines added and removed per page instead"},
};
constexpr std::array kStatsOptions = {
    OptionHelp{"--json", "print the rows as one JSON array"},
};
constexpr std::array kLinksOptions = {
    OptionHelp{"--json", "print the broken links as one JSON array"},
    OptionHelp{"--anchors", "also check that each #fragment names an anchor of its page"},
};
// Shared by upper, lower and proper, so a change here shows in the help of all three.
constexpr std::array kRenameOptions = {
    OptionHelp{"--fix-links", "also rewrite the links and symbolic links to the new names"},
    OptionHelp{"-n, --dry-run", "rename nothing; print each rename as git's rename lines"},
    OptionHelp{"--stat", "with --dry-run, print the diffstat summary instead"},
};
constexpr std::array kPrefsOptions = {
    OptionHelp{"--save", "write the preferences, with any --set, to choices.ts2"},
};

// The option arrays have to be declared above and stay at namespace scope, since a row keeps only
// a pointer and a length to them. Empty braces, as for undo, mean no options.
constexpr std::array kCommands = {
    CommandHelp{"process", "process SITE [OPTIONS]",
                "Counts the site's pages, then runs the chosen jobs over them in their fixed "
                "order.",
                kProcessOptions},
    CommandHelp{"upper", "upper SITE [--fix-links] [--dry-run]",
                "Renames every file of the site to UPPER case.", kRenameOptions},
    CommandHelp{"lower", "lower SITE [--fix-links] [--dry-run]",
                "Renames every file of the site to lower case.", kRenameOptions},
    CommandHelp{"proper", "proper SITE [--fix-links] [--dry-run]",
                "Renames every file of the site to Proper case.", kRenameOptions},
    CommandHelp{"stats", "stats SITE [--json]",
                "Prints files, bytes and percent of the site's files by kind.", kStatsOptions},
    CommandHelp{"links", "links SITE [--json] [--anchors]",
                "Lists every local link of the site's .htm and .html pages that leads to no "
                "file, as PAGE:LINE: TARGET: REASON.",
                kLinksOptions},
    CommandHelp{"undo", "undo SITE",
                "Undoes the newest command over the site; run it again to go further back.",
                {}},
    CommandHelp{"prefs", "prefs [--save]", "Prints every preference field, or saves them.",
                kPrefsOptions},
};

void AppendOptions(std::string& text, std::span<const OptionHelp> options) {
  for (const OptionHelp& option : options) {
    std::string flags = option.flags;
    text += "  " + flags;
    // Pads the flags to 20 characters, so that the descriptions line up: "--json" gets 14 spaces
    // and "--set FIELD=VALUE" gets 3. Flags of 20 characters or more would still get one space, to
    // keep them apart from the text.
    text.append(flags.size() < 20 ? 20 - flags.size() : 1, ' ');
    text += option.what;
    text += '\n';
  }
}

}  // namespace

std::span<const CommandHelp> Commands() { return kCommands; }

// Compares whole names and minds the case, so "Undo" or "und" finds nothing. The pointer leads
// into kCommands and stays valid for the whole run.
const CommandHelp* FindCommand(std::string_view name) {
  for (const CommandHelp& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

std::string UsageText() {
  std::string text = "usage: tessarine2-cli [GLOBAL OPTIONS] COMMAND ...\n\ncommands:\n";
  for (const CommandHelp& command : kCommands) {
    text += "  " + std::string(command.synopsis) + "\n";
  }
  text += "\nglobal options, before the command:\n";
  AppendOptions(text, kGlobalOptions);
  text +=
      "\nSITE is a page in the site's top folder, or the top folder itself.\n"
      "Preferences load from choices.ts2 in the current folder.\n"
      "Run tessarine2-cli COMMAND --help for a command's options; man tessarine2-cli for "
      "more.\n";
  return text;
}

std::string CommandUsageText(const CommandHelp& command) {
  // The synopsis is made a std::string first, because + cannot join two char pointers.
  std::string text = "usage: tessarine2-cli [GLOBAL OPTIONS] " + std::string(command.synopsis) +
                     "\n" + command.what + "\n";
  // undo has an empty span, so its help goes without the heading.
  if (!command.options.empty()) {
    text += "\noptions:\n";
    AppendOptions(text, command.options);
  }
  text += "\nSITE is a page in the site's top folder, or the top folder itself.\n";
  return text;
}

}  // namespace ts2
