#pragma once

#include <QStringList>

struct ServiceContext;

// The pick lists the windows offer: names read from the master data, in stored
// order. The one place the operator's depot restriction is applied to a list.
// Each returns false (the data module has shown the failure) on a database
// error, leaving the list empty.
namespace LookupService {
// The depots the context's operator may use.
[[nodiscard]] bool permittedDepots(const ServiceContext& ctx, QStringList& out);
// Every depot, whatever the operator's restriction (for lists that name a
// depot only to filter by it, where the Part offers all of them).
[[nodiscard]] bool allDepots(const ServiceContext& ctx, QStringList& out);
// Employees in service (the left ones are not offered).
[[nodiscard]] bool activeEmployees(const ServiceContext& ctx, QStringList& out);
// Every employee, left ones included.
[[nodiscard]] bool allEmployees(const ServiceContext& ctx, QStringList& out);
// The department code list.
[[nodiscard]] bool departments(const ServiceContext& ctx, QStringList& out);
// Any code list by its kind (t_code.F_type).
[[nodiscard]] bool codeList(const ServiceContext& ctx, const QString& kind, QStringList& out);
// A code list's names once each, blank ones left out, in name order.
[[nodiscard]] bool sortedCodeNames(const ServiceContext& ctx, const QString& kind, QStringList& out);
// The names of the employees in service once each, in name order.
[[nodiscard]] bool sortedActiveEmployees(const ServiceContext& ctx, QStringList& out);
} // namespace LookupService
