// The text view's pop-up menu (textmouse.rc2).
#pragma once
#define IDR_TEXT_POPUP_MENU 133
