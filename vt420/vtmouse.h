// The VT420 session's mouse actions and popup keyboard: the view's mouse-action
// map carried out through the VT420 library (selection, typing words and keys,
// moving the cursor, the pop-up menu), and the on-screen keyboard's keys sent
// as the VT420 keyboard sends them.
#pragma once

class CVT420Doc;

// Work in progress: CVTMouseActions (over CMouseActionMap) and
// CVTPopupKeyboard (over CPopupKeyboard) come here.
