// The man page and the bash completion of lstore (see Docs.h).
#include "tools/lstore/cli/Docs.h"

#include <algorithm>
#include <vector>

#include "tools/lstore/shell/ShellCommands.h"

// Writes the man page and the bash completion as strings, by walking the declared CLI11 commands
// without parsing a line. Options and Commands list what an app holds, and the Man... functions
// and CompletionCases recurse through them, carrying the command path ("form", then "form save").
// ManPage mixes fixed roff text with descriptions that pass through Roff, and adds the shell's
// commands from their own table. BashCompletion sets generated word lists and case entries into a
// fixed script, whose variable names the generated lines must match. The app has to be fully
// declared before either is called.
const THelpPlaces kInstalledPlaces{
    "lstpkg40.so (lstpkg30.so for lstore30) in the folder of the program",
    "share/doc/lstpkg/filter-language.md under the installation's prefix"};

namespace {

// The grammar of the filter language as lstore reads it (the extended
// language), lowest precedence first.
constexpr const char* kFilterGrammar =
    "filter      = or-expr\n"
    "or-expr     = and-expr { OR and-expr }\n"
    "and-expr    = not-expr { AND not-expr }\n"
    "not-expr    = [ NOT ] comparison\n"
    "comparison  = primary [ compare-op primary ]\n"
    "            | field [ NOT ] LIKE pattern [ ESCAPE 'c' ]\n"
    "            | field [ NOT ] IN ( constant { , constant } )\n"
    "compare-op  = = | <> | < | > | <= | >=\n"
    "primary     = field | constant | ( or-expr )\n"
    "field       = word | [ any characters, ]] for a ] ]\n"
    "constant    = 'text' | number | NULL | True | False\n";

// Filters of examples/staff.txt and what each keeps (the docs test runs
// every one of them).
struct TFilterExample {
  // Both texts are plain, as a user would read them; ManFilterExpressions escapes them with Roff
  // when it prints them.
  const char* Filter;
  const char* Keeps;
};
constexpr TFilterExample kFilterExamples[] = {
    {"City = 'Oslo' or Country = 'Sweden'", "the records in Oslo or in Sweden"},
    {"Started >= '2016' and not (Department = 'Sales')",
     "texts compare byte by byte, so ISO dates compare well"},
    {"Name = 'A*'", "the names that begin with A (a * is any run of characters)"},
    {"Name = '*ss*'", "the names that contain ss"},
    {"City = '*burg'", "the cities that end with burg"},
    {"Name LIKE 'A_n%'", "LIKE: % is any run of characters, _ one character"},
    {"Phone LIKE '%!_%' ESCAPE '!'", "a phone holding a _ (the escape makes it plain)"},
    {"Country IN ('Norway', 'Sweden')", "one of the constants (IN is their = joined by OR)"},
    {"Country NOT IN ('Norway', 'Sweden', NULL)", "none of them, nor empty (NULL)"},
    {"Phone = NULL", "an empty Phone; <> NULL: one that is not empty"},
    {"[Started] < '2013'", "any name may stand in brackets; one with blanks must"},
};

// Text as a man page line holds it: backslashes and hyphens escaped, and a
// line that would begin with a control character protected.
std::string Roff(std::string_view text) {
  // Takes plain text only. Text that already holds roff escapes would have them escaped again and
  // printed, which is why the callers add font changes such as \fB outside the call. For example
  // "-x", a line feed and ".y" become "\-x", a line feed and "\&.y"; the \& prints nothing but
  // keeps the dot from starting a request.
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// An option's value as the help writes it ("PATH", "N"), without the
// validator's own text (":NONNEGATIVE"); a set of words as "a|b|c".
std::string ValueName(const CLI::Option& option) {
  // CLI11 joins the type and the check's description with a colon. "TEXT:{table,tsv,json}" has
  // ":{" at 4, and the 14 characters from 6 on become "table|tsv|json".
  const std::string type = option.get_type_name();
  const std::size_t open = type.find(":{");
  if (open != std::string::npos && type.back() == '}') {
    std::string words = type.substr(open + 2, type.size() - open - 3);
    for (char& c : words)
      if (c == ',') c = '|';
    return words;
  }
  // "INT:NONNEGATIVE" is cut to "INT"; without a colon find gives npos and substr keeps the whole
  // name.
  return type.substr(0, type.find(':'));
}

// The words an option takes, when it names them: those of its check
// ({table,tsv,json}), or the lower-case words of a value written a|b|c
// ("crlf|lf|keep", "C|none": none; an upper-case word is a placeholder).
std::vector<std::string> ValueWords(const CLI::Option& option) {
  // Tells the same two forms of type name apart as ValueName does, so a change to how the one
  // takes the braces off belongs in the other too.
  const std::string type = option.get_type_name();
  const std::size_t open = type.find(":{");
  const bool checked = open != std::string::npos && type.back() == '}';
  const std::string list = checked ? type.substr(open + 2, type.size() - open - 3) : type;
  const char divider = checked ? ',' : '|';
  std::vector<std::string> words;
  // A single unchecked name, such as PATH or SIZE, stands for any value, so there is nothing to
  // offer.
  if (!checked && list.find('|') == std::string::npos) return words;
  // After the last word `start` is one past the size, which ends the loop. "C|none" (size 6) gives
  // "C" at 0, dropped as a placeholder, then "none" at 2, and `start` becomes 7.
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(divider, start);
    if (end == std::string::npos) end = list.size();
    const std::string word = list.substr(start, end - start);
    // Words of a check are taken as they are, in any letter case. In the a|b|c form a word with
    // anything but a-z and '-' in it, a digit too, counts as a placeholder.
    const bool placeholder =
        !checked && (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) {
                       return (c >= 'a' && c <= 'z') || c == '-';
                     }));
    if (!placeholder) words.push_back(word);
    start = end + 1;
  }
  return words;
}

// A flag (--oem, --version) takes no value; CLI11 gives it a type size of
// one all the same, so the items it expects tell.
bool TakesValue(const CLI::Option& option) {
  return option.get_items_expected_max() > 0;
}

// CLI11 counts an option that has both a name and a position as positional, so it is listed there
// and not among the named ones. The help option is left out; the completion adds --help by hand.
std::vector<const CLI::Option*> Options(const CLI::App& app, bool positional) {
  return app.get_options([&](const CLI::Option* o) {
    return o != app.get_help_ptr() && o->get_positional() == positional;
  });
}

// The filter that accepts everything is needed: get_subcommands() without one answers the
// subcommands seen in a parse, and none has been parsed here.
std::vector<const CLI::App*> Commands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

// "form save FORM FILE [OPTIONS]"
std::string CommandUsage(const CLI::App& command, const std::string& path) {
  // Positionals come in the order they were declared, which is the order the user types them;
  // those not required stand in brackets. The group form, with no arguments or options of its own,
  // comes out as "form COMMAND".
  std::string usage = path;
  for (const CLI::Option* p : Options(command, true)) {
    const std::string name = p->get_name(true);
    usage += " " + (p->get_required() ? name : "[" + name + "]");
  }
  if (!Options(command, false).empty()) usage += " [OPTIONS]";
  if (!Commands(command).empty()) usage += " COMMAND";
  return usage;
}

// Each .TP takes the next line as its tag and the text after it as the indented body, so the line
// feeds between name and description are part of the format.
void ManOptions(std::string& man, const CLI::App& app) {
  for (const CLI::Option* o : Options(app, true)) {
    man += ".TP\n.I " + o->get_name(true) + "\n" + Roff(o->get_description()) + "\n";
  }
  for (const CLI::Option* o : Options(app, false)) {
    man += ".TP\n.B " + Roff(o->get_name());
    // The tag line is bold from .B, so the value switches to italics and back by itself. These
    // escapes stay outside Roff, which would print them as text.
    if (TakesValue(*o)) man += " \\fI" + Roff(ValueName(*o)) + "\\fR";
    man += "\n" + Roff(o->get_description()) + "\n";
  }
}

// Depth first: a group's section is followed at once by those of its commands. `path` is empty at
// the top, so that a name does not begin with a blank.
void ManCommands(std::string& man, const CLI::App& app, const std::string& path) {
  for (const CLI::App* command : Commands(app)) {
    const std::string name = path.empty() ? command->get_name() : path + " " + command->get_name();
    man += ".SS \"" + Roff(CommandUsage(*command, name)) + "\"\n";
    man += Roff(command->get_description()) + "\n";
    ManOptions(man, *command);
    ManCommands(man, *command, name);
  }
}

void ManShellCommands(std::string& man) {
  // A heading is written whenever the group differs from that of the command before, so the
  // commands of one group must stand together in the shell's table or its heading would be
  // repeated.
  std::string_view group;
  for (const TShellCommand& c : ShellCommands()) {
    if (c.Group != group) {
      group = c.Group;
      man += ".SS \"" + Roff(group) + "\"\n";
    }
    man += ".TP\n.B " + Roff(c.Usage()) + "\n" + Roff(c.Help) + "\n";
  }
}

// The filter language: its grammar, examples, and the reference's place.
void ManFilterExpressions(std::string& man) {
  // The fixed text is roff already; the grammar is plain and goes through Roff. The .nf and .fi
  // around it keep its line breaks and columns, which man would otherwise fill into a paragraph.
  man +=
      ".SH FILTER EXPRESSIONS\nThe language of \\fB\\-\\-filter\\fR, \\fBexplain\\fR, "
      "the shell's \\fBfilter\\fR command and browse's \\fB/\\fR. lstore reads it with the "
      "extended filters (ExtendedFilters: LIKE, IN, a * anywhere) and the filter options "
      "(ApplyFilterOptions) in effect. Keywords are matched in any letter case.\n.PP\n.nf\n" +
      Roff(kFilterGrammar) + ".fi\n.PP\nExamples (of examples/staff.txt):\n";
  for (const TFilterExample& e : kFilterExamples) {
    man += ".TP\n.B " + Roff(e.Filter) + "\n" + Roff(e.Keeps) + "\n";
  }
  // The sample message also needs .nf: the caret stands under the '!' thanks to seven blanks, two
  // for the indent and five for "City ".
  man +=
      ".PP\nA filter that does not compile is shown with a caret under the place where it went "
      "wrong, and a hint when one fits (<> for !=, AND for &&, single quotes for double "
      "ones, [name] for a name with a \\- or a blank, the nearest field names):\n.PP\n.nf\n" +
      Roff(
          "lstore: Invalid character in filter expression: '!'\n"
          "  City != 'Oslo'\n"
          "       ^\n"
          "hint: 'not equal' is written <> in a filter\n") +
      ".fi\n.PP\nThe full reference, with what every comparison means and every error "
      "message, is " +
      Roff(kInstalledPlaces.FilterReference) + ".\n";
}

}  // namespace

// Builds the page from top to bottom, so the order of the statements is the order of its sections.
// A new section needs its .SH at the start of a line, and so the text before it has to end with a
// line feed.
std::string ManPage(const CLI::App& app, const std::string& version) {
  std::string man;
  man += ".\\\" The man page of lstore, made from its command line by lstore-docs:\n";
  man += ".\\\" edit the command table and handlers of tools/lstore, not this file.\n";
  man += ".TH LSTORE 1 \"\" \"lstpkg " + version + "\" \"User Commands\"\n";
  man += ".SH NAME\nlstore, lstore30 \\- delimited text files as database tables\n";
  man += ".SH SYNOPSIS\n.B lstore\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR]\n";
  man += ".SH DESCRIPTION\n" + Roff(app.get_description()) + "\n.PP\n";
  // The footer is wrapped for the 80 columns of --help, and man fills lines
  // to the reader's width: a wrapped line runs on into the next, and only a
  // line that ends a sentence ends its line on the page too.
  // An empty line starts a paragraph.
  std::string footer = Roff(app.get_footer());
  // Works on text Roff has already escaped: requests put in earlier would have had their dots
  // protected and been printed. The paragraph test comes first, so a sentence before an empty line
  // gets .PP and not .br. For example the lines "a", "b.", "c", an empty one and "d" become "a
  // b.", ".br", "c", ".PP" and "d".
  for (std::size_t at = footer.find('\n'); at != std::string::npos; at = footer.find('\n', at)) {
    const bool paragraph = at + 1 < footer.size() && footer[at + 1] == '\n';
    const bool sentenceEnds = at > 0 && footer[at - 1] == '.';
    const char* const with = paragraph ? "\n.PP\n" : sentenceEnds ? "\n.br\n" : " ";
    footer.replace(at, paragraph ? 2 : 1, with);
    // Steps over what was put in; its own line feeds would otherwise be found and replaced in
    // turn.
    at += std::string_view(with).size();
  }
  man += footer + "\n.PP\n";
  man +=
      ".B lstore30\nis the same tool for the version\\-3 host of the class library; it loads "
      "lstpkg30.so.\n";
  man +=
      ".PP\nOptions may stand before or after the command, as \\fB\\-\\-name value\\fR or "
      "\\fB\\-\\-name=value\\fR; \\fB\\-\\-\\fR ends the options (for a filter that begins "
      "with \\-).\n";
  man += ".SH OPTIONS\n";
  ManOptions(man, app);
  man += ".SH COMMANDS\n";
  // The empty path makes the names start with the command's own word.
  ManCommands(man, app, "");
  man += ".SH SHELL COMMANDS\n";
  man +=
      "Commands of \\fBlstore shell\\fR, one a line from standard input; a line starting "
      "with # is a comment.\n";
  ManShellCommands(man);
  // Takes the shell's help from its line "At the end" on, since ManShellCommands has listed the
  // commands. The + 1 skips the line feed that was searched for. If that line were reworded, find
  // would give npos, npos + 1 wraps to 0, and the whole help would be printed here.
  man += ".PP\n" + Roff(ShellHelp().substr(ShellHelp().find("\nAt the end") + 1));
  man +=
      ".PP\nOn a terminal (standard input and output both) the shell has a prompt and a "
      "line editor: Left, Right, Home, End, Ctrl\\-A, Ctrl\\-E, Backspace, Delete, "
      "Ctrl\\-W (a word back), Ctrl\\-U (the line), Up and Down (the history), Ctrl\\-R "
      "(search the history), Tab (complete a command, then a field name), Ctrl\\-C (drop "
      "the line) and Ctrl\\-D (on an empty line: end). \\fI~/.editrc\\fR may change the "
      "keys (see \\fBeditrc\\fR(5)).\n";
  ManFilterExpressions(man);
  man +=
      ".SH EXIT STATUS\n0 when done; 1 when the job failed (a missing or unwritable file, a "
      "bad filter, a failed command of a shell script, or at a terminal the shell's last "
      "command failed; also \\fBfind\\fR without a match), with the reason on standard "
      "error; 2 for wrong usage.\n";
  man +=
      ".SH ENVIRONMENT\n.TP\n.B XDG_STATE_HOME\nwhere the shell keeps its history "
      "(\\fI$XDG_STATE_HOME/lstore/history\\fR); without it \\fI~/.local/state\\fR.\n";
  // .B sets the whole tag bold, so the comma between the two names is switched to roman and the
  // second name back to bold.
  man +=
      ".TP\n.B WAYLAND_DISPLAY\\fR, \\fBDISPLAY\nthe desktop whose clipboard is used (through "
      "wl\\-paste and wl\\-copy, xclip or xsel) when \\fB\\-\\-clipboard\\-file\\fR is not "
      "given.\n";
  man +=
      ".SH FILES\n.TP\n.I ~/.local/state/lstore/history\nthe shell's history, one command a "
      "line, the newest 1000 recalled.\n";
  man += ".SH SEE ALSO\n\\fBeditrc\\fR(5)\n";
  return man;
}

namespace {

// A bash word list: "a b c".
std::string Words(const std::vector<std::string>& words) {
  // The script splits these lists at blanks, so a word must not hold one; it would be taken as
  // two.
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The case entry of one command: its options, those that take a value, its
// positionals, its subcommands.
void CompletionCases(std::string& script, const CLI::App& app, const std::string& path,
                     std::vector<std::string>& valueOptions) {
  // An entry assigns all three lists, even when they are empty, because the script tries "form"
  // before "form save" and the lists of the shorter path must not linger.
  for (const CLI::App* command : Commands(app)) {
    const std::string name = path.empty() ? command->get_name() : path + " " + command->get_name();
    std::vector<std::string> options{"--help"};
    for (const CLI::Option* o : Options(*command, false)) {
      options.push_back(o->get_name());
      // Gathered over all commands into one list, repeats included; BashCompletion removes them.
      // The script needs the list to skip an option's value when it looks for the command and its
      // arguments.
      if (TakesValue(*o)) valueOptions.push_back(o->get_name());
    }
    std::vector<std::string> positionals;
    // The order must be kept: the script pairs the first argument with the first name, and so on,
    // to learn which one is FILE.
    for (const CLI::Option* p : Options(*command, true)) positionals.push_back(p->get_name(true));
    std::vector<std::string> subcommands;
    for (const CLI::App* sub : Commands(*command)) subcommands.push_back(sub->get_name());
    // For the group form the line reads: "form") options="--help" positionals="" subcommands="save
    // show extract" ;;
    script += "    \"" + name + "\") options=\"" + Words(options) + "\" positionals=\"" +
              Words(positionals) + "\" subcommands=\"" + Words(subcommands) + "\" ;;\n";
    CompletionCases(script, *command, name, valueOptions);
  }
}

// The words each option that names them takes, as case entries.
void ValueCases(std::string& script, const CLI::App& app, std::vector<std::string>& seen) {
  // An option is entered once, by name, whatever command it belongs to; lstore's own come first
  // and win over a command's option of the same name. --line-end gives the words "crlf lf keep",
  // --quote just "none", and --package no entry.
  for (const CLI::Option* o : Options(app, false)) {
    const std::vector<std::string> words = ValueWords(*o);
    if (words.empty() || std::find(seen.begin(), seen.end(), o->get_name()) != seen.end()) continue;
    seen.push_back(o->get_name());
    script += "    " + o->get_name() + ") words=\"" + Words(words) + "\" ;;\n";
  }
  for (const CLI::App* command : Commands(app)) ValueCases(script, *command, seen);
}

}  // namespace

std::string BashCompletion(const CLI::App& app) {
  std::vector<std::string> globalOptions{"--help"}, valueOptions;
  for (const CLI::Option* o : Options(app, false)) {
    globalOptions.push_back(o->get_name());
    if (TakesValue(*o)) valueOptions.push_back(o->get_name());
  }
  std::vector<std::string> commands;
  for (const CLI::App* command : Commands(app)) commands.push_back(command->get_name());
  std::string cases;
  CompletionCases(cases, app, "", valueOptions);
  // std::unique removes equal neighbours only, so the sort has to come first.
  std::sort(valueOptions.begin(), valueOptions.end());
  valueOptions.erase(std::unique(valueOptions.begin(), valueOptions.end()), valueOptions.end());
  std::string valueCases;
  std::vector<std::string> seen;
  ValueCases(valueCases, app, seen);

  std::string s;
  s += "# bash completion for lstore and lstore30, made from lstore's command line by\n";
  s += "# lstore-docs: edit the command table and handlers of tools/lstore, not this file.\n\n";
  // The delimiter sh is needed because the script itself contains )" in places, which would end a
  // plain raw string. This piece stops inside the function _lstore, after its first locals, so
  // that the generated lists that follow become locals too. In _lstore_field_names a record
  // without a header is measured by its dividers: "a;b;;d" leaves ";;;", so its width is 4 and the
  // names run from Field1 to Field4.
  s += R"sh(# A word of the command line as the program gets it: without the quotes or
# the backslash that protect it ('#', "#", \#).
_lstore_unquote() {
  local word=$1
  if [[ $word == \'*\' && ${#word} -ge 2 ]]; then
    word=${word:1:${#word}-2}
  elif [[ $word == \"*\" && ${#word} -ge 2 ]]; then
    word=${word:1:${#word}-2}
  elif [[ $word == \\?* ]]; then
    word=${word:1}
  fi
  printf '%s' "$word"
}

# The fields of LINE divided by the character DIVIDER, one a line, empty
# ones included (read -a would merge the TABs of empty fields).
_lstore_split() {
  local line=$1 divider=$2
  while [[ $line == *"$divider"* ]]; do
    printf '%s\n' "${line%%"$divider"*}"
    line=${line#*"$divider"}
  done
  printf '%s\n' "$line"
}

# The field names of FILE, one a line, as lstore reads them: DIVIDER (a
# character, or tab, comma, semicolon; blanks: runs of spaces and TABs,
# those at the line's ends dividing nothing) divides them, a name in QUOTE
# characters loses them, lines that begin with COMMENT (and the empty lines
# among them) come before the header; with NO_HEADER set the names are
# Field1..FieldN for the widest of the first 1,000 records. Nothing when
# FILE is no readable file.
_lstore_field_names() {
  local file=$1 divider=${2:-tab} comment=$3 no_header=$4 quote=${5-\"} line name blanks=""
  case $divider in
    tab) divider=$'\t' ;;
    comma) divider=, ;;
    semicolon) divider=';' ;;
    blanks) divider=' ' blanks=1 ;;
  esac
  [[ $comment == none ]] && comment=""
  [[ $quote == none ]] && quote=""
  [[ -f $file && -r $file ]] || return 0
  local -i lines=0 widest=0 width
  while IFS= read -r line || [[ -n $line ]]; do
    line=${line%$'\r'}
    [[ -n $comment && ( -z $line || $line == "$comment"* ) ]] && continue
    if [[ -n $blanks ]]; then  # one space for each run, none at the ends
      local -a words
      read -ra words <<< "$line"
      line="${words[*]}"
    fi
    if [[ -z $no_header ]]; then
      while IFS= read -r name; do
        [[ -n $quote && $name == "$quote"*"$quote" && ${#name} -ge 2 ]] && name=${name:1:${#name}-2}
        [[ -n $name ]] && printf '%s\n' "$name"
      done < <(_lstore_split "$line" "$divider")
      return 0
    fi
    [[ -z $line ]] && continue
    name=${line//[^"$divider"]/}
    width=$((${#name} + 1))
    ((width > widest)) && widest=width
    ((++lines >= 1000)) && break
  done < "$file"
  for ((width = 1; width <= widest; width++)); do printf 'Field%d\n' "$width"; done
}

# Offers the words of $1 that begin with $2, each escaped for the command line.
_lstore_offer() {
  local IFS=$'\n' word
  for word in $1; do
    [[ $word == "$2"* ]] && COMPREPLY+=("$(printf '%q' "$word")")
  done
}

_lstore() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local -a args=()
  local command="" file="" divider="" comment="" quote=\" no_header="" word i
)sh";
  s += "  local commands=\"" + Words(commands) + "\"\n";
  s += "  local global_options=\"" + Words(globalOptions) + "\"\n";
  // The blanks at both ends let the script search for an option with a blank on each side, so the
  // first and last are found too and --file does not match inside a longer name.
  s += "  local value_options=\" " + Words(valueOptions) + " \"\n";
  // Walks the words before the cursor, then lengthens the command path while a case entry matches.
  // With "form save A B" it accepts "form", then "form save", and stops at "form save A"; `used`
  // is 2, and A and B are left as the arguments. With no command yet, `subcommands` keeps the full
  // list of commands.
  s += R"sh(  COMPREPLY=()
  # --name=value: bash splits it at '='.
  if [[ $cur == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD-1]} cur=""
  elif [[ $prev == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD-2]}
  fi
  # The words before the cursor: the command path, its arguments, and the
  # values that tell where the field names come from.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --divider | --file | --comment | --quote)
        [[ ${COMP_WORDS[i+1]} == = ]] && ((i++))
        local value
        value=$(_lstore_unquote "${COMP_WORDS[i+1]}")
        case $word in
          --divider) divider=$value ;;
          --file) file=$value ;;
          --comment) comment=$value ;;
          --quote) quote=$value ;;
        esac
        ((i++))
        continue
        ;;
      --no-header)
        no_header=1
        continue
        ;;
    esac
    if [[ $word == -* ]]; then
      if [[ $value_options == *" $word "* ]]; then
        [[ ${COMP_WORDS[i+1]} == = ]] && ((i++))
        ((i++))
      fi
      continue
    fi
    [[ $word == = ]] && continue
    args+=("$word")
  done
  # The longest command path the arguments begin with.
  local path="" options="" positionals="" subcommands="$commands" used=0 try
  for word in "${args[@]}"; do
    try=${path:+$path }$word
    case $try in
)sh";
  // These have to stand before the script's "*) break", which matches everything and ends the
  // search for a longer path.
  s += cases;
  s += R"sh(      *) break ;;
    esac
    path=$try
    ((used++))
  done
  # The table file: the positional FILE among the arguments after the path.
  local -a rest=("${args[@]:used}")
  local -a names=($positionals)
  for ((i = 0; i < ${#names[@]} && i < ${#rest[@]}; i++)); do
    [[ ${names[i]} == FILE && -z $file ]] && file=$(_lstore_unquote "${rest[i]}")
  done
  local words=""
  case $prev in
)sh";
  // Placed before the fixed entries, and bash runs the first entry that matches: an option listed
  // below that came to name its words in its type would get these words instead. --divider has the
  // plain type C, so its fixed entry applies.
  s += valueCases;
  // Entries that set `words` go on to the offer below, while those for field names and files
  // return at once. After --sort, "City,-Sta" is split into the start "City,-" and the word "Sta",
  // so the field Started is offered as "City,-Started"; nospace lets a further comma follow
  // directly. When the word before the cursor decides nothing, options are offered after a '-',
  // then subcommands, and file names last.
  s += R"sh(    --divider) words="tab comma semicolon blanks" ;;
    --fields | --by | --filter | --sort)
      # A list of names: complete the one after the last comma (in a sort
      # list after the '-' of a descending field too).
      local start=""
      [[ $prev != --filter && $cur == *,* ]] && start=${cur%,*}, && cur=${cur##*,}
      [[ $prev == --sort && $cur == -* ]] && start+=- && cur=${cur#-}
      local name
      while IFS= read -r name; do
        # In a filter a name that is no plain word stands in brackets.
        [[ $prev == --filter && ! $name =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] && name="[$name]"
        [[ $name == "$cur"* || ${name#[} == "$cur"* ]] && COMPREPLY+=("$start$(printf '%q' "$name")")
      done < <(_lstore_field_names "$file" "$divider" "$comment" "$no_header" "$quote")
      [[ $prev != --filter ]] && compopt -o nospace 2>/dev/null
      return 0
      ;;
    --package | --clipboard-file | --file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    --limit | --top) return 0 ;;
  esac
  if [[ -n $words ]]; then
    _lstore_offer "${words// /$'\n'}" "$cur"
    return 0
  fi
  if [[ $cur == -* ]]; then
    _lstore_offer "${options// /$'\n'}"$'\n'"${global_options// /$'\n'}" "$cur"
    return 0
  fi
  if [[ -z $path || ( -n $subcommands && ${#rest[@]} -eq 0 ) ]]; then
    _lstore_offer "${subcommands// /$'\n'}" "$cur"
    return 0
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _lstore lstore lstore30
)sh";
  return s;
}
