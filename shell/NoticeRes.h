// Resource numbers of the start-up notice popup.
#pragma once

#define IDD_NOTICE 165

#define IDC_NOTICE_STATE 1002
#define IDC_NOTICE_TEXT 1022
