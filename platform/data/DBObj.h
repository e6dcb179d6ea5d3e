#pragma once

#include <QString>
#include <QVariant>

// The small catalogue items held in lists, combo boxes and tree nodes: an id and a name, and
// what each kind adds. The list or tree holding them owns them.
namespace vesk {

class TDBObj
{
public:
    TDBObj() = default;
    TDBObj(const QVariant &id, const QString &name) : ID(id), Name(name) {}
    virtual ~TDBObj();

    QVariant ID; // Null for an object not yet saved
    QString Name;
    qint32 Tag = 0; // free for the catalogue that holds the object
};

// A business.
class TBsnObj : public TDBObj
{
public:
    using TDBObj::TDBObj;
};

// A currency with its rate per unit (1 for the base currency).
class TCurObj : public TDBObj
{
public:
    TCurObj() = default;
    TCurObj(const QVariant &id, const QString &name, long double rate)
        : TDBObj(id, name), Rate(rate) {}
    long double Rate = 0;
};

// A tree node with a parent (goods categories).
class TDBObjectParented : public TDBObj
{
public:
    using TDBObj::TDBObj;
    QVariant ParentID;   // id_BaseCtg_Goods
    QVariant BusinessID;
    int Cnt = 0;         // goods in the category
    bool Disabled = false;
    int CldCnt = 0;      // sub-categories
    bool Highlighted = false;
};

} // namespace vesk
