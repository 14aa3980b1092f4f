/*
 * Opens a modal file dialog and returns the chosen path, or nothing. A proxy model sits between
 * the dialog's file system model and its list and rewrites the displayed text of some columns,
 * passing the rest through.
 */
#include "fiscal/ui/file_chooser.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace kv {

namespace {

// The file list writes sizes and dates in the system's locale and has no
// Turkish name for a folder: those columns are written here instead.
class TurkishFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Icons, alignment and other roles pass through unchanged, as does everything while the
        // source is not a file system model.
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        // The file model understands only its own indexes, not the proxy's.
        const QModelIndex source = mapToSource(index);
        // A default QLocale is the one the program has set, not necessarily the system's.
        const QLocale locale;
        switch (index.column()) {
        case 1:
            return files->isDir(source) ? QIdentityProxyModel::data(index, role)
                                        : QVariant(locale.formattedDataSize(files->size(source)));
        case 2:
            return files->isDir(source) ? QVariant(QStringLiteral("Klasör")) : QIdentityProxyModel::data(index, role);
        case 3: return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        default: return QIdentityProxyModel::data(index, role);
        }
    }
};

} // namespace

std::optional<QString> ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filter,
                                        const QString& start)
{
    QFileDialog dialog(parent, title, start, filter);
    // Must come before setProxyModel, which has no effect on a native dialog. The proxy belongs to
    // the dialog and goes with it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setProxyModel(new TurkishFileColumns(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace kv
