#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace vesk {

class ClientDataSet;
class VeskGrid;

// The window "Поиск товаров": finds goods or goods categories of a business by a part of the
// name and hands the chosen one to the caller. Only one exists at a time.
class TWareFinder : public QWidget
{
    Q_OBJECT
public:
    // (goods id, category id); the side not chosen is -13.
    using Callback = std::function<void(const QVariant &goodsId, const QVariant &categoryId)>;

    explicit TWareFinder(QWidget *owner = nullptr);
    ~TWareFinder() override;

    void init(const QVariant &category, const QVariant &business, bool closeAfterChoice,
              Callback callback);
    // "Поиск" on the shown tab.
    void search();
    // "Выбрать".
    void choose();

    static TWareFinder *instance();

    QTabWidget *tabs() const { return m_tabs; }
    QComboBox *goodsName() const { return m_goodsName; }
    QComboBox *categoryName() const { return m_categoryName; }
    ClientDataSet *goods() const { return m_goods; }
    VeskGrid *goodsGrid() const { return m_goodsGrid; }
    ClientDataSet *categories() const { return m_categories; }
    QPushButton *btnChoose = nullptr;
    QLabel *statusBar = nullptr;

private:
    bool onGoodsTab() const;
    ClientDataSet *shownRows() const;
    void updateChoose();

    QTabWidget *m_tabs = nullptr;
    QComboBox *m_goodsName = nullptr;
    QComboBox *m_categoryName = nullptr;
    ClientDataSet *m_goods = nullptr;
    ClientDataSet *m_categories = nullptr;
    VeskGrid *m_goodsGrid = nullptr;
    VeskGrid *m_categoryGrid = nullptr;
    QVariant m_category;
    QVariant m_business;
    bool m_closeAfterChoice = false;
    Callback m_callback;
};

// Shows the finder (brought to the front and set up anew when it is open already).
TWareFinder *OpenGoodsFinder(const QVariant &category, const QVariant &business, QWidget *owner,
                             bool closeAfterChoice, TWareFinder::Callback callback);

} // namespace vesk
