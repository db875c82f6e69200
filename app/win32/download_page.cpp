// SPDX-License-Identifier: MIT
#include "app/win32/download_page.h"

#include <commctrl.h>

#include <string>

#include "app/win32/wide_text.h"

namespace torvane::win32 {
namespace {

namespace texts = app::window_texts;

}  // namespace

// Creates the controls in the order that Tab follows, each one through make_child, which places
// its box relative to the tab control's page.
DownloadPage DownloadPage::build(const MakeChild& make_child, const Ids& ids, ReportList& tasks) {
  DownloadPage page;
  page.folder_label = make_child(0, L"STATIC", texts::kFolderLabel, SS_LEFT, texts::kFolderLabelBox,
                                 ids.folder_label);
  page.folder_box = make_child(WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL,
                               texts::kFolderBoxBox, ids.folder_box);
  page.browse_button = make_child(0, L"BUTTON", texts::kBrowseButton, WS_TABSTOP | BS_PUSHBUTTON,
                                  texts::kBrowseButtonBox, ids.browse_button);
  page.quality_label = make_child(0, L"STATIC", texts::kQualityLabel, SS_LEFT,
                                  texts::kQualityLabelBox, ids.quality_label);
  page.quality_choice = make_child(0, WC_COMBOBOXW, "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                   texts::kQualityChoiceBox, ids.quality_choice);
  // Entries are appended in table order into an unsorted list, so a choice's index is its position
  // in course::kQualityTable. That index is what DownloadChoices stores and checks against the
  // count. The converted string lives until the call returns, and the combo box keeps its own
  // copy.
  for (const course::QualityNames& quality : course::kQualityTable) {
    SendMessageW(page.quality_choice, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(wide_from_utf8(quality.label_utf8).c_str()));
  }
  page.stop_button = make_child(0, L"BUTTON", texts::kStopButton, WS_TABSTOP | BS_PUSHBUTTON,
                                texts::kStopButtonBox, ids.stop_button);
  page.open_folder_button =
      make_child(0, L"BUTTON", texts::kOpenFolderButton, WS_TABSTOP | BS_PUSHBUTTON,
                 texts::kOpenFolderButtonBox, ids.open_folder_button);

  // Owner data, as the result list: the list asks the rows in `tasks` for what it draws.
  constexpr DWORD kStyle = WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                           LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
  page.task_list =
      make_child(WS_EX_CLIENTEDGE, WC_LISTVIEWW, "", kStyle, texts::kTaskListBox, ids.task_list);
  constexpr DWORD kExtended = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
  ListView_SetExtendedListViewStyleEx(page.task_list, kExtended, kExtended);
  // The task list goes to `tasks` without check boxes, unlike the result list.
  tasks.attach(page.task_list, /*check_boxes=*/false);
  // Columns are added by index, so column n of the control is entry n of kTaskColumns.
  for (int column = 0; column < texts::kTaskColumnCount; ++column) {
    const texts::ListColumn& task_column = texts::kTaskColumns[static_cast<std::size_t>(column)];
    tasks.add_column(column, wide_from_utf8(task_column.title), task_column.width);
  }
  // make_child in the main window makes every control visible, so the page is hidden here until
  // show_page selects it.
  page.show(false);
  return page;
}

void DownloadPage::show(bool shown) const {
  const int command = shown ? SW_SHOW : SW_HIDE;
  for (HWND control : {folder_label, folder_box, browse_button, quality_label, quality_choice,
                       stop_button, open_folder_button, task_list}) {
    // A null handle, left by a control that could not be made, is skipped.
    if (control != nullptr) ShowWindow(control, command);
  }
}

}  // namespace torvane::win32
