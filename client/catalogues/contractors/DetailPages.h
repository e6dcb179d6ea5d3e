#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QTabWidget;
class QToolBar;
class QWidget;

namespace vesk {

class ClientDataSet;
class VeskGrid;

// The "Контакты" and "Комментарии" pages of a contractor or representative dialog: their
// datasets, grids and commands, the change lines they add to a confirmation and their save.
class DetailPages : public QObject
{
    Q_OBJECT
public:
    // linkField: the owner's id field in both datasets (also the name of their param).
    DetailPages(const QString &contactsProvider, const QString &commentsProvider,
                const QString &linkField, QTabWidget *tabs);

    void open(const QVariant &ownerId);
    // Adds "изменены комментарии" / "изменены контактные данные" for pending changes.
    void listChanges(QStringList &list);
    // Stamps the owner's id into every row and applies the changes; false on any failure.
    bool apply(qint64 ownerId);

    ClientDataSet *contacts() const { return m_contacts; }
    ClientDataSet *comments() const { return m_comments; }
    VeskGrid *contactGrid() const { return m_contactGrid; }
    VeskGrid *commentGrid() const { return m_commentGrid; }

private:
    ClientDataSet *dataSet(const QString &provider);
    QToolBar *toolBar(ClientDataSet *rows, const std::function<void(bool)> &edit,
                      const QString &deleteQuestion);
    void addPage(const QString &title, VeskGrid *grid, QToolBar *tools);
    void editComment(bool create);
    void editContact(bool create);
    void deleteRow(ClientDataSet *rows, const QString &question);

    QString m_linkField;
    QTabWidget *m_tabs; // not owned
    ClientDataSet *m_contacts = nullptr;
    ClientDataSet *m_comments = nullptr;
    VeskGrid *m_contactGrid = nullptr;
    VeskGrid *m_commentGrid = nullptr;
};

// Writes the value into the field of the current row only when it differs (entering edit
// mode then), so an untouched row shows no change in a confirmation.
// Null for a text that is blank after trimming; the text itself otherwise.
QVariant blankToNull(const QString &text);
void writeIfChanged(ClientDataSet &rows, const QString &fieldName, const QVariant &value);

} // namespace vesk
