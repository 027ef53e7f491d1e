// The common library's own texts: a table of (key, default Polish text) rows with a process-wide
// translation hook, the out-of-memory stop, shared separator texts and the command-line table.
#pragma once
#include <windows.h>

// Answers the text of an 8-bit key; the answer stays valid at least until the next call.
typedef const WCHAR* (*LocalizationCallback)(const char* key);

namespace loc {
// Rows of the localization table, in table order.
enum Row : int {
  common_close, common_name,
  grid_choose_columns, grid_export_into_file, grid_one_row_list, grid_adjust_col_size, grid_print,
  grid_selection, grid_calc_column, grid_calc_columns, grid_move_up, grid_move_down, grid_get_defaults,
  grid_expand_all, grid_collapse_all, grid_cant_write_file,
  editor_too_high_value, editor_too_low_value,
  warning_ok, warning_cancel, warning_ok_cancel, warning_abort_retry_ignore, warning_yes_no_cancel,
  warning_yes_no, warning_retry_cancel, warning_fatal_error, warning_error, warning_warning,
  warning_message, warning_question, warning_attention, warning_auto_safe,
  progress_please_wait, progress_in_progress, progress_break,
  download_minutes_left, download_kbytes_downloaded,
  print_zoom, print_page, print_index, print_index_hint, print_first_page, print_prev_page,
  print_next_page, print_last_page, print_preview, print_page_width, print_whole_page, print_page_range,
  combo_show_menu, check_dont_show_again, error_out_of_memory,
  day_mo, day_tu, day_we, day_th, day_fr, day_sa, day_su,
  schedule_day_no_short, schedule_week_no_short, schedule_week_no_long, schedule_month_no_short,
  schedule_month_no_long, schedule_quarter_no_short, schedule_quarter_no_long,
  schedule_quarter_year_short,
  month_january, month_february, month_march, month_april, month_may, month_june, month_july,
  month_august, month_september, month_october, month_november, month_december,
  number_first, number_second, number_third, number_fourth,
  open_open_in_default_app,
  rowCount
};
}  // namespace loc

struct LocalizationRow {
  const char* key;
  const WCHAR* text;
};
extern const LocalizationRow localizationTable[loc::rowCount];

// Installs the hook; null removes it and the defaults apply again.
void setLocalizationCallback(LocalizationCallback hook);
// The hook's answer for the row's key (also when empty), else the row's default text.
const WCHAR* localizedText(int row);
// The hook's answer for any key, else the given default.
const WCHAR* localize(const char* key, const WCHAR* defaultText);

// Shows "error.out_of_memory" under "warning.error" and ends the process with exit code 1.
[[noreturn]] void outOfMemoryStop();

// Separator texts the controls compose their texts with.
namespace sep {
extern const WCHAR* const blank;         // " "
extern const WCHAR* const colon;         // ":"
extern const WCHAR* const colonBlank;    // ": "
extern const WCHAR* const semicolonBlank;// "; "
extern const WCHAR* const openParen;     // "("
extern const WCHAR* const closeParen;    // ")"
extern const WCHAR* const crLf;          // "\r\n"
extern const WCHAR* const percent;       // "%"
extern const WCHAR* const tab;           // "\t"
extern const WCHAR* const bar;           // "|"
extern const WCHAR* const dash;          // " - "
extern const WCHAR* const quote;         // "\""
extern const WCHAR* const equals;        // "="
extern const WCHAR* const comma;         // ","
extern const WCHAR* const star;          // "*"
}  // namespace sep

// The process's command line split into arguments when the library starts; the array ends
// with a null entry.
int commandLineCount();
WCHAR* const* commandLineArgs();
// The splitting rule of the table: blanks separate, a leading double quote runs to the next
// one (neither belongs to the argument), other arguments run to the next blank.
void splitCommandLine(const WCHAR* line, int& count, WCHAR**& args);
void freeCommandLine(int count, WCHAR** args);
