/*
 * Keeps the installed desktop services behind one pointer and falls back to a quiet implementation
 * that answers mrNone, cancels every dialog, gives an empty clipboard and opens nothing.
 */
#include "app/UIServices.h"

namespace {

class TQuietUIServices final : public IUIServices {
public:
    int MessageBox(const QString&, bool, QObject*) override { return mrNone; }
    QStringList OpenFileNames(const QString&, const QString&, const QString&, const QString&, bool) override
    {
        return {};
    }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool PromptText(const QString&, const QString&, QString&) override { return false; }
    QString ClipboardText() override { return {}; }
    void SetClipboardText(const QString&) override {}
    bool OpenExternal(const QString&, bool) override { return false; }
};

TQuietUIServices gQuiet;
IUIServices* gServices = nullptr;

} // namespace

IUIServices& UIServices()
{
    // A null pointer, at start or after SetUIServices(nullptr), selects gQuiet, so callers get a
    // usable reference in either case.
    return gServices ? *gServices : gQuiet;
}

IUIServices* SetUIServices(IUIServices* services)
{
    // The caller receives the previous services back and can reinstall them later.
    IUIServices* old = gServices;
    gServices = services;
    return old;
}
