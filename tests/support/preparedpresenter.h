#pragma once

#include "reportpresenter.h"

// Stands in for the preview and designer windows: keeps the last report a
// preview would show, prepared, and the file a designer would open.
class PreparedPresenter : public ReportPresenter
{
public:
    PreparedPresenter() { ReportPresenter::setInstance(this); }
    ~PreparedPresenter() override { ReportPresenter::setInstance(nullptr); }
    void preview(const ReportEngine& engine) override
    {
        ++previews;
        last = engine.prepare();
    }
    void design(const ReportEngine&, const QString& fileName) override { designFile = fileName; }
    int previews = 0;
    PreparedReport last;
    QString designFile;
};
