#pragma once

// The report windows, one per row of the ReportCatalog: the shared frame for a
// row with a grid, the business summary's own window for the one without.
namespace ReportWindows {
// Registers the window of every catalog row that has a builder, document queries included.
void registerAll();
} // namespace ReportWindows
