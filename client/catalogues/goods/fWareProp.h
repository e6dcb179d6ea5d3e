#pragma once

#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vesk {

// The fields of one goods item. Loads the item, checks the input (name, unique name and
// code, measure) and saves it through the server's goods methods.
class TfWareProp : public QWidget
{
    Q_OBJECT
public:
    explicit TfWareProp(QWidget *parent = nullptr);

    // id -1: a new item in the category (-13 counts as none) of the business.
    void Load(const QVariant &category, const QVariant &id, const QVariant &business);
    bool Validate();
    bool ConfirmChanges();
    // False when the server did not save; a refusal with a message raises it. Nothing is sent
    // without changes.
    bool Save();
    // "Код": the code made of the item's business number and its id.
    void MakeCode();

    // business number + "-1-" + the id in five digits.
    static QString goodsCode(const QString &businessNumber, const QVariant &goodsId);

    QVariant goodsId() const { return m_id; }
    QString caption() const { return m_caption; }
    QVariantMap values() const;

    QLineEdit *edName = nullptr;
    QLineEdit *edShortName = nullptr;
    QLineEdit *edBarCode = nullptr;
    QLineEdit *edCategory = nullptr;
    QToolButton *btnCategory = nullptr;
    QLineEdit *edMeasure = nullptr;
    QToolButton *btnMeasure = nullptr;
    QLineEdit *edGTD = nullptr;
    QLineEdit *edCountry = nullptr;
    QLineEdit *edDocNomCode = nullptr;
    QLineEdit *edDocPriceCode = nullptr;
    QLineEdit *edDocArt = nullptr;
    QLineEdit *edDocNumber = nullptr;
    QCheckBox *cbDisabled = nullptr;

private:
    bool refuse(QWidget *edit, const QString &caption, const QString &text);
    void chooseCategory();
    void chooseMeasure();

    QVariant m_id;
    QVariant m_business;
    QVariant m_category;
    QVariant m_measure;
    QVariantMap m_loaded;
    QVariant m_version; // the change stamp the edit sends back
    QString m_caption;
};

} // namespace vesk
