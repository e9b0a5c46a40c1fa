#pragma once

#include <QString>

// Registers every window the program has built so far with the WindowRegistry
// (see frmmain.h). The main window calls it when it is created.
void registerProgramWindows();

// The question before a window closes with a document being entered or edited.
QString unsavedDocumentQuestion();
