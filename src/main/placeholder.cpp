// the main window lives here
