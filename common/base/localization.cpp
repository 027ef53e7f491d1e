/*
 * Keeps the library's default texts in a table indexed by loc::Row and routes every lookup through
 * an optional process-wide hook, which, once set, replaces the defaults entirely. It also owns the
 * fatal out-of-memory stop used by its own allocations, the shared separator literals, and the
 * process command line. The command line is split once into heap copies held by a function-local
 * static that frees them at exit.
 */
#include "common/base/localization.h"

#include <cstdlib>
#include <cstring>
#include <string>

const LocalizationRow localizationTable[loc::rowCount] = {
    {"common.close", u"Zamknij"},
    {"common.name", u"Nazwa"},
    {"grid.choose_columns", u"Wybierz kolumny"},
    {"grid.export_into_file", u"Eksportuj do pliku"},
    {"grid.one_row_list", u"Lista jednowierszowa"},
    {"grid.adjust_col_size", u"Dopasuj szerokość kolumn"},
    {"grid.print", u"Drukuj"},
    {"grid.selection", u"Zaznaczenie"},
    {"grid.calc_column", u"Podsumuj kolumnę"},
    {"grid.calc_columns", u"Podsumuj kolumny"},
    {"grid.move_up", u"Przesuń w górę"},
    {"grid.move_down", u"Przesuń w dół"},
    {"grid.get_defaults", u"Przywróć domyślne"},
    {"grid.expand_all", u"Rozwiń wszystko"},
    {"grid.collapse_all", u"Zwiń wszystko"},
    {"grid.cant_write_file", u"Nie można zapisać pliku. Plik może być używany przez inny program."},
    {"editor.too_high_value", u"Zbyt duża wartość.\n\nMaksymalna wartość to %lf"},
    {"editor.too_low_value", u"Zbyt mała wartość.\n\nMinimalna wartość to %lf"},
    {"warning.ok", u"OK"},
    {"warning.cancel", u"Anuluj"},
    {"warning.ok_cancel", u"OK|Anuluj"},
    {"warning.abort_retry_ignore", u"Porzuć|Ponów|Ignoruj"},
    {"warning.yes_no_cancel", u"Tak|Nie|Anuluj"},
    {"warning.yes_no", u"Tak|Nie"},
    {"warning.retry_cancel", u"Ponów|Anuluj"},
    {"warning.fatal_error", u"Błąd krytyczny"},
    {"warning.error", u"Błąd"},
    {"warning.warning", u"Ostrzeżenie"},
    {"warning.message", u"Komunikat"},
    {"warning.question", u"Pytanie"},
    {"warning.attention", u"Uwaga"},
    {"warning.auto_safe", u"Autozapis - Orvia"},
    {"progress.please_wait", u"Proszę czekać..."},
    {"progress.in_progress", u"Trwa przetwarzanie"},
    {"progress.break", u"&Przerwij"},
    {"download.minutes_left", u"Pozostało %d m %d s"},
    {"download.kbytes_downloaded", u"Ściągnięto %d z %d KB"},
    {"print.zoom", u"Powiększenie"},
    {"print.page", u"Strona"},
    {"print.index", u"Spis treści"},
    {"print.index_hint", u"Spis treści|Pokazuje panel ze spisem treści"},
    {"print.first_page", u"Pierwsza strona|Wyświetlaj od pierwszej strony"},
    {"print.prev_page", u"Poprzednia strona|Wyświetlaj poprzednią stronę"},
    {"print.next_page", u"Następna strona|Wyświetlaj następną stronę"},
    {"print.last_page", u"Ostatnia strona|Wyświetlaj ostatnią stronę"},
    {"print.preview", u"Podgląd wydruku"},
    {"print.page_width", u"Szerokość strony"},
    {"print.whole_page", u"Cała strona"},
    {"print.page_range", u"Zakres stron"},
    {"combo.show_menu", u"Pokaż menu"},
    {"check.dont_show_again", u"Nie pokazuj więcej"},
    {"error.out_of_memory", u"Brak dostępnej pamięci."},
    {"day.mo", u"Pn"},
    {"day.tu", u"Wt"},
    {"day.we", u"Śr"},
    {"day.th", u"Cz"},
    {"day.fr", u"Pt"},
    {"day.sa", u"So"},
    {"day.su", u"Nd"},
    {"schedule.day_no_short", u"%d. dzień"},
    {"schedule.week_no_short", u"%d. tyd."},
    {"schedule.week_no_long", u"%d. tydzień"},
    {"schedule.month_no_short", u"%d. m-c"},
    {"schedule.month_no_long", u"%d. miesiąc"},
    {"schedule.quarter_no_short", u"%d. kw."},
    {"schedule.quarter_no_long", u"%d. kwartał"},
    {"schedule.quarter_year_short", u"%s kw. %d"},
    {"month.january", u"Styczeń"},
    {"month.february", u"Luty"},
    {"month.march", u"Marzec"},
    {"month.april", u"Kwiecień"},
    {"month.may", u"Maj"},
    {"month.june", u"Czerwiec"},
    {"month.july", u"Lipiec"},
    {"month.august", u"Sierpień"},
    {"month.september", u"Wrzesień"},
    {"month.october", u"Październik"},
    {"month.november", u"Listopad"},
    {"month.december", u"Grudzień"},
    {"number.first", u"pierwszy"},
    {"number.second", u"drugi"},
    {"number.third", u"trzeci"},
    {"number.fourth", u"czwarty"},
    {"open.open_in_default_app", u"Otwórz w domyślnym programie"},
};
// The array is declared with loc::rowCount entries, so this pins the enum at 84 rows; a new row
// needs the enum, the table and this count changed together, in the same order.
static_assert(sizeof localizationTable / sizeof localizationTable[0] == 84);

namespace {
// Read on every lookup; while null the table's defaults answer.
LocalizationCallback hook = nullptr;
}

void setLocalizationCallback(LocalizationCallback h) { hook = h; }

const WCHAR* localizedText(int row) {
  // An index outside the table answers an empty text instead of reading past it.
  if (row < 0 || row >= loc::rowCount) return u"";
  if (hook) {
    // The hook is asked by the row's key text, not its index, so localizedText(loc::common_close)
    // and localize("common.close", ...) get the same answer.
    const WCHAR* t = hook(localizationTable[row].key);
    // A null answer becomes an empty text; the row's default is not used as a fallback.
    return t ? t : u"";
  }
  return localizationTable[row].text;
}

const WCHAR* localize(const char* key, const WCHAR* defaultText) {
  if (hook) {
    // A null key is passed to the hook as an empty key.
    const WCHAR* t = hook(key ? key : "");
    return t ? t : u"";
  }
  return defaultText ? defaultText : u"";
}

void outOfMemoryStop() {
  // The two texts are copied first: a hook's answer lives only until its next call.
  std::u16string text = localizedText(loc::error_out_of_memory);
  std::u16string caption = localizedText(loc::warning_error);
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR | MB_TOPMOST);
  ExitProcess(1);
}

namespace sep {
// Shared pointers to string literals; callers must not write through or free them.
const WCHAR* const blank = u" ";
const WCHAR* const colon = u":";
const WCHAR* const colonBlank = u": ";
const WCHAR* const semicolonBlank = u"; ";
const WCHAR* const openParen = u"(";
const WCHAR* const closeParen = u")";
const WCHAR* const crLf = u"\r\n";
const WCHAR* const percent = u"%";
const WCHAR* const tab = u"\t";
const WCHAR* const bar = u"|";
const WCHAR* const dash = u" - ";
const WCHAR* const quote = u"\"";
const WCHAR* const equals = u"=";
const WCHAR* const comma = u",";
const WCHAR* const star = u"*";
}  // namespace sep

void splitCommandLine(const WCHAR* line, int& count, WCHAR**& args) {
  std::u16string s = line ? line : u"";
  std::size_t n = 0;
  // Room for the most arguments the line can hold plus the closing null: an argument takes at
  // least one character and, except the last, one more to end it, so "a b c" (5 characters) needs
  // 3 + 1 of the 5/2 + 2 = 4 slots.
  WCHAR** out = static_cast<WCHAR**>(std::malloc(sizeof(WCHAR*) * (s.size() / 2 + 2)));
  // outOfMemoryStop ends the process, so no null is ever stored or returned.
  if (!out) outOfMemoryStop();
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == u' ') ++i;
    if (i >= s.size()) break;
    std::size_t start, end;
    // A quoted argument ends at the next quote, and the character after that quote starts a new
    // argument even without a blank: "a"b splits into a and b; an unclosed quote runs to the end.
    if (s[i] == u'"') {
      start = i + 1;
      end = s.find(u'"', start);
      if (end == std::u16string::npos) end = s.size();
      i = end < s.size() ? end + 1 : end;
    } else {
      start = i;
      // An unquoted argument keeps any quotes inside it: a"b stays a"b.
      end = s.find(u' ', start);
      if (end == std::u16string::npos) end = s.size();
      i = end;
    }
    // Each argument gets its own null-terminated heap copy, owned by the array until
    // freeCommandLine.
    WCHAR* a = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR) * (end - start + 1)));
    if (!a) outOfMemoryStop();
    std::memcpy(a, s.data() + start, sizeof(WCHAR) * (end - start));
    a[end - start] = 0;
    out[n++] = a;
  }
  out[n] = nullptr;
  count = static_cast<int>(n);
  args = out;
}

// count must be the one splitCommandLine returned; a null array is ignored.
void freeCommandLine(int count, WCHAR** args) {
  if (!args) return;
  for (int i = 0; i < count; ++i) std::free(args[i]);
  std::free(args);
}

namespace {
struct CommandLineTable {
  int count = 0;
  WCHAR** args = nullptr;
  CommandLineTable() { splitCommandLine(GetCommandLineW(), count, args); }
  ~CommandLineTable() { freeCommandLine(count, args); }
};
CommandLineTable& commandLine() {
  // Built on the first call from any caller and destroyed at exit, freeing the copies with
  // freeCommandLine.
  static CommandLineTable t;
  return t;
}
// Built when the library starts.
[[maybe_unused]] const CommandLineTable& startUp = commandLine();
}  // namespace

int commandLineCount() { return commandLine().count; }
WCHAR* const* commandLineArgs() { return commandLine().args; }
