#pragma once

#include <QString>

class Connection;

// The demo data set the setup program offers: a small believable business with
// depots, departments, categories, goods with opening stock, clients, suppliers,
// employees and a few months of documents.
namespace DemoBusiness {
// Writes it into a new database, inside the caller's transaction.
bool seed(Connection& connection, QString* error);
} // namespace DemoBusiness
