// the dialogs live here
