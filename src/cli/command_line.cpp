#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/command_summary.h"
#include "cli/dry_run.h"
#include "cli/usage.h"
#include "platform/file_system.h"
#include "process/journal_commands.h"
#include "process/process.h"
#include "settings/prefs.h"
#include "stats/statistics.h"
#include "version.h"

namespace ts2 {
namespace {

struct UsageError {
  std::string message;
};

// The texts of --replace and --with are taken out before CLI11 parses: their value is always
// the next word, even one that looks like an option or is empty, which CLI11 would not take.
struct TextValues {
  std::vector<std::string> rest;  // every other word, for CLI11
  std::string replace;
  std::string with;
};

bool IsGlobalFlag(const std::string& arg) {
  return arg == "-q" || arg == "--quiet" || arg == "--version" || arg == "-h" || arg == "--help";
}

TextValues TakeTextValues(int argc, char** argv) {
  TextValues values;
  bool in_process = false;
  bool seen_command = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!seen_command) {
      values.rest.push_back(arg);
      if (arg == "--set" && i + 1 < argc) {
        values.rest.push_back(argv[++i]);
      } else if (arg.rfind("--set=", 0) != 0 && !IsGlobalFlag(arg)) {
        seen_command = true;
        in_process = arg == "process";
      }
      continue;
    }
    if (!options_ended && arg == "--") options_ended = true;
    if (in_process && !options_ended) {
      for (auto [name, field] : {std::pair{"--replace", &values.replace},
                                 std::pair{"--with", &values.with}}) {
        std::string glued = std::string(name) + "=";
        if (arg == name && i + 1 < argc) {
          *field = argv[++i];
          arg.clear();
        } else if (arg.rfind(glued, 0) == 0) {
          *field = arg.substr(glued.size());
          arg.clear();
        }
      }
      if (arg.empty()) continue;
    }
    values.rest.push_back(std::move(arg));
  }
  return values;
}

// The command word of args (the first that is not a global option), or nullptr; and whether
// -h or --help stands before the command or among its options.
struct HelpRequest {
  const CommandHelp* command = nullptr;
  std::string command_word;
  bool asked = false;
};

HelpRequest FindHelpRequest(const std::vector<std::string>& args) {
  HelpRequest request;
  bool seen_command = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      request.asked = true;
    } else if (!seen_command) {
      if (arg == "--set") {
        ++i;
      } else if (arg.rfind("--set=", 0) != 0 && !IsGlobalFlag(arg)) {
        seen_command = true;
        request.command_word = arg;
        request.command = FindCommand(arg);
      }
    }
  }
  return request;
}

// The absolute site path, without trailing separators.
std::string AbsoluteSite(const std::string& site) {
  std::string path = site;
  if (path.empty() || path.front() != kSeparator) path = JoinPath(CurrentFolder(), path);
  while (path.size() > 1 && path.back() == kSeparator) path.pop_back();
  return path;
}

// What the window's folder label would hold: the page itself, or for a folder a name
// inside it, whose parent folder is then the site root.
std::string FolderLabel(const std::string& site) {
  std::string path = AbsoluteSite(site);
  return KindOf(path) == PathKind::kFolder ? JoinPath(path, ".") : path;
}

void ApplySets(Prefs& prefs, const std::vector<std::string>& sets) {
  for (const std::string& set : sets) {
    std::size_t eq = set.find('=');
    if (eq == std::string::npos) throw UsageError{"--set " + set + ": expected FIELD=VALUE"};
    std::string name = set.substr(0, eq);
    const PrefsField* field = FindPrefsField(name);
    if (field == nullptr) {
      throw UsageError{"--set " + name + ": " +
                       (name == "AppPath" ? "AppPath cannot be set" : "no such field")};
    }
    // A listed value may be typed in any letter case; the file keeps its own spelling.
    std::string value = ListedSpelling(*field, std::string_view(set).substr(eq + 1));
    if (!SetPrefsField(prefs, *field, value)) {
      throw UsageError{"--set " + name + ": not a whole number"};
    }
  }
}

void PrintStats(const Tool& tool, bool json) {
  std::array<StatisticsRow, 10> rows = FillStatistics(tool.stats);
  if (json) {
    // Keys in the order the rows are read, not sorted.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const StatisticsRow& row : rows) {
      list.push_back({{"caption", std::string(row.caption)},
                      {"files", row.files},
                      {"bytes", row.bytes},
                      {"percent", row.percent}});
    }
    // Captions are the locale's bytes; replace what is not UTF-8 rather than fail.
    std::string text = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fputs((text + "\n").c_str(), stdout);
    return;
  }
  for (const StatisticsRow& row : rows) {
    std::string line(row.caption);
    line += "\t" + std::to_string(row.files) + "\t" + std::to_string(row.bytes) + "\t" +
            std::to_string(row.percent) + "\n";
    std::fputs(line.c_str(), stdout);
  }
}

void PrintBrokenLinks(const std::vector<BrokenLink>& broken, bool json) {
  std::string text;
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const BrokenLink& link : broken) {
      list.push_back({{"page", link.page},
                      {"line", link.line},
                      {"target", link.target},
                      {"reason", link.reason}});
    }
    // Names and links are the pages' bytes; replace what is not UTF-8 rather than fail.
    text = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  } else {
    for (const BrokenLink& link : broken) text += BrokenLinkLine(link) + "\n";
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

struct Options {
  std::vector<std::string> sets;
  bool quiet = false;
  bool version = false;
  std::string site;
  std::string replace;
  std::string with;
  bool yes = false;
  bool tag_case = false;
  bool alt_text = false;
  bool new_lines = false;
  bool stamps = false;
  bool validation = false;
  bool index = false;
  bool defaults = false;
  bool json = false;
  bool anchors = false;
  bool fix_links = false;
  bool save = false;
  bool dry_run = false;
  bool stat = false;
};

// The commands, once parsed.
struct ParsedCommands {
  CLI::App* process;
  CLI::App* upper;
  CLI::App* lower;
  CLI::App* proper;
  CLI::App* stats;
  CLI::App* links;
  CLI::App* undo;
  CLI::App* prefs;
};

// The prefs command: prints every field, or saves them.
void RunPrefs(const Tool& tool, CliHost& host, bool save) {
  if (save) {
    std::string error = SavePreferences(tool.prefs, tool.AppPath);
    if (!error.empty()) host.ReportProblem(ChoicesPath(tool.AppPath), error);
    return;
  }
  std::string text;
  for (const PrefsField& field : PrefsFields()) {
    text += std::string(field.name) + "=" + PrefsFieldValue(tool.prefs, field) + "\n";
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// What process runs: the jobs its options name, and with --defaults those the saved defaults
// tick.
ProcessRequest RequestOf(const Options& o, const Prefs& p, const std::string& label) {
  ProcessRequest request;
  request.FldrData = label;
  request.RepDta = o.replace;
  request.RpWDta = o.with;
  request.HTMLTags = o.tag_case || (o.defaults && p.HTMLTags == 1);
  request.ALTText = o.alt_text || (o.defaults && p.ALTText == 1);
  request.NewLines = o.new_lines || (o.defaults && p.NewLines == 1);
  request.DSSChk = o.stamps || (o.defaults && p.DSSChk == 1);
  request.ValChk = o.validation || (o.defaults && p.ValChk == 1);
  request.IdxChk = o.index || (o.defaults && p.IdxChk == 1);
  return request;
}

int Run(CLI::App& app, const Options& o, const ParsedCommands& command) {
  if (o.version) {
    std::printf("tessarine2-cli %s\n", kVersion);
    return 0;
  }
  if (app.get_subcommands().empty()) throw UsageError{"a command is required"};

  Tool tool;
  tool.AppPath = CurrentFolder();
  ChoicesLoad load = LoadChoices(tool.prefs, tool.AppPath);
  ApplySets(tool.prefs, o.sets);

  CliHost host(o.quiet, o.yes ? DeletionAnswer::kYes : DeletionAnswer::kAsk);
  host.AnswerLinkUpdates(o.fix_links ? LinkUpdate::kUpdate : LinkUpdate::kRenameOnly);
  if (load.found && !load.complete) {
    std::string path = ChoicesPath(tool.AppPath);
    if (!load.error.empty()) {
      host.Warn(path + ": cannot read (" + load.error + "); the defaults stand");
    }
    for (const ChoicesProblem& problem : load.problems) {
      host.Warn(path + ": " + DescribeChoicesProblem(problem));
    }
  }

  if (command.prefs->parsed()) {
    RunPrefs(tool, host, o.save);
    return host.HadProblems() ? 1 : 0;
  }

  // What a killed command left is rolled back before anything else touches a site; a dry run
  // writes nothing, and refuses a site that such a command left.
  if (o.stat && !o.dry_run) throw UsageError{"--stat is for a --dry-run"};
  if (o.dry_run && o.fix_links) throw UsageError{"--dry-run does not preview --fix-links"};
  if (!o.dry_run) RecoverUnfinishedCommands(host);

  std::string label = FolderLabel(o.site);
  // Only a command that writes names its folder first.
  if (!command.stats->parsed() && !command.links->parsed()) host.ShowSiteFolder(ResolveSiteRoot(label).root);
  // A command that changed the site ends with a line after its jobs' lines.
  const long summaries_before = host.Summaries();
  const bool changes_site = !o.dry_run && (command.process->parsed() || command.upper->parsed() ||
                                            command.lower->parsed() || command.proper->parsed());
  if (command.undo->parsed()) {
    UndoCommand(host, label);
  } else if (command.process->parsed()) {
    if (o.dry_run) {
      DryRunProcess(tool, host, RequestOf(o, tool.prefs, label), {o.stat});
    } else {
      Process(tool, host, RequestOf(o, tool.prefs, label));
    }
  } else if (command.stats->parsed()) {
    tool.stats = StatTotals{};
    if (RunAllFilesJob(tool, host, label, Operation::kFileStats, true)) PrintStats(tool, o.json);
  } else if (command.links->parsed()) {
    LinkCheckOptions options;
    options.anchors = o.anchors;
    std::optional<std::vector<BrokenLink>> broken = CheckSiteLinks(tool, host, label, options);
    if (broken) PrintBrokenLinks(*broken, o.json);
    if (broken && !broken->empty()) return 1;
  } else {
    Operation rename = command.upper->parsed()   ? Operation::kUpperName
                       : command.lower->parsed() ? Operation::kLowerName
                                         : Operation::kProperName;
    if (o.dry_run) {
      DryRunRenames(tool, host, label, rename, {o.stat});
    } else {
      RunAllFilesJob(tool, host, label, rename, true);
    }
  }
  if (changes_site && host.Summaries() > summaries_before) {
    host.Warn(ClosingLine(host.Problems(), tool.job.CommandUndoable, o.site));
  }
  return host.HadProblems() ? 1 : 0;
}

CLI::App* AddSiteCommand(CLI::App& app, const char* name, const char* about, Options& o) {
  CLI::App* command = app.add_subcommand(name, about);
  command->add_option("SITE", o.site, "a page in the site's top folder, or that folder")
      ->required();
  return command;
}

// Declares every command and option of app, their values going to o.
ParsedCommands DefineCommands(CLI::App& app, Options& o) {
  // Help is answered before parsing, so that "process --help" needs no SITE.
  app.set_help_flag();
  app.add_flag("--version", o.version);
  app.add_option("--set", o.sets)->type_name("FIELD=VALUE");
  app.add_flag("-q,--quiet", o.quiet);
  app.require_subcommand(0, 1);

  CLI::App* process = AddSiteCommand(app, "process", "run the selected jobs over the site", o);
  auto take_last = [](CLI::Option* option) {
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  };
  // Reached only when the value is missing, so that CLI11 reports it.
  take_last(process->add_option("--replace", o.replace));
  take_last(process->add_option("--with", o.with));
  process->add_flag("--yes", o.yes);
  process->add_flag("--tag-case", o.tag_case);
  process->add_flag("--alt-text", o.alt_text);
  process->add_flag("--new-lines", o.new_lines);
  process->add_flag("--stamps", o.stamps);
  process->add_flag("--validation", o.validation);
  process->add_flag("--index", o.index);
  process->add_flag("--defaults", o.defaults);
  CLI::App* upper = AddSiteCommand(app, "upper", "rename every file to UPPER case", o);
  CLI::App* lower = AddSiteCommand(app, "lower", "rename every file to lower case", o);
  CLI::App* proper = AddSiteCommand(app, "proper", "rename every file to Proper case", o);
  for (CLI::App* rename : {upper, lower, proper}) rename->add_flag("--fix-links", o.fix_links);
  for (CLI::App* command : {process, upper, lower, proper}) {
    command->add_flag("-n,--dry-run", o.dry_run);
    command->add_flag("--stat", o.stat);
  }
  CLI::App* stats = AddSiteCommand(app, "stats", "print the statistics of the site's files", o);
  stats->add_flag("--json", o.json);
  CLI::App* links =
      AddSiteCommand(app, "links", "list the local links of the pages that lead to no file", o);
  links->add_flag("--json", o.json);
  links->add_flag("--anchors", o.anchors);
  CLI::App* undo = AddSiteCommand(app, "undo", "undo the last command over the site", o);
  CLI::App* prefs = app.add_subcommand("prefs", "print the preferences, or --save them");
  prefs->add_flag("--save", o.save);
  for (CLI::App* command : {process, upper, lower, proper, stats, links, undo, prefs}) {
    command->set_help_flag();
  }
  return {process, upper, lower, proper, stats, links, undo, prefs};
}

// The text of --help or COMMAND --help, when args ask for it.
std::optional<std::string> HelpText(const HelpRequest& request) {
  if (!request.asked) return std::nullopt;
  return request.command != nullptr ? CommandUsageText(*request.command) : UsageText();
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  Options o;
  CLI::App app("Tessarine 2: find and replace, tag case, ALT text, line breaks, stamps and list "
               "pages over a folder of web pages",
               "tessarine2-cli");
  const ParsedCommands commands = DefineCommands(app, o);

  TextValues text_values = TakeTextValues(argc, argv);
  o.replace = text_values.replace;
  o.with = text_values.with;
  std::vector<std::string> args = std::move(text_values.rest);
  HelpRequest help_request = FindHelpRequest(args);
  if (std::optional<std::string> help = HelpText(help_request)) {
    std::fputs(help->c_str(), stdout);
    return 0;
  }
  // A mistake gets one line and where to read more, not the whole usage again.
  auto usage_error = [&](const std::string& message) {
    std::string where = help_request.command != nullptr
                            ? "tessarine2-cli " + help_request.command_word + " --help"
                            : std::string("tessarine2-cli --help");
    std::fprintf(stderr, "tessarine2-cli: %s\nrun '%s' for the usage\n", message.c_str(),
                 where.c_str());
    return 2;
  };
  std::reverse(args.begin(), args.end());
  try {
    app.parse(args);
    return Run(app, o, commands);
  } catch (const CLI::ParseError& e) {
    return usage_error(e.what());
  } catch (const UsageError& e) {
    return usage_error(e.message);
  } catch (const std::bad_alloc&) {
    // Each page is whole on disk: a page is only written once its whole new text exists, and
    // what the command changed is in its journal.
    std::fputs("tessarine2-cli: not enough memory; the command stopped\n", stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessarine2-cli: the command stopped: %s\n", e.what());
    return 1;
  }
}

}  // namespace ts2
