// Where a contractor or a representative lives: its business and group, asked by the
// browser before it opens the page that shows the object.
#include "CatalogueServices_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"

namespace vesk::server {

namespace {

constexpr qint64 NotFound = -1;

struct ReprPlace
{
    QVariant business;
    QVariant group;
    QVariant contractor;
    QVariant contractorGroup;
    QVariant isLegal;
};

std::optional<ReprPlace> reprPlace(Database &db, qint64 idRepr)
{
    const QList<QVariantList> found =
        db.rows(QStringLiteral("SELECT r.id_business, r.id_repr_group, r.id_contragent, "
                               "c.id_ca_group, r.is_jur FROM repr r LEFT JOIN contragent c "
                               "ON c.id_contragent = r.id_contragent WHERE r.id_repr = ?"),
                {idRepr},
                {FieldType::Integer, FieldType::Integer, FieldType::Integer, FieldType::Integer,
                 FieldType::Boolean});
    if (found.isEmpty())
        return std::nullopt;
    const QVariantList &row = found[0];
    return ReprPlace{row[0], row[1], row[2], row[3], row[4]};
}

} // namespace

void registerLocateServices(ServiceRegistry &registry)
{
    // (contractor id, out own flag, out group) -> the contractor's business, -1 when unknown.
    registry.addMethod(
        {QStringLiteral("UNSel_CABsn"),
         [](ServerSession &session, MethodArgs &args) -> QVariant {
             const QList<QVariantList> found = session.db().rows(
                 QStringLiteral("SELECT id_business, is_own, id_ca_group FROM contragent "
                                "WHERE id_contragent = ?"),
                 {args.toInt(0)}, {FieldType::Integer, FieldType::Boolean, FieldType::Integer});
             if (found.isEmpty())
                 return NotFound;
             args.set(1, found[0][1]);
             args.set(2, found[0][2]);
             return found[0][0];
         },
         false, Access::see({row(rows::Contractor, arg(0))})});

    // (representative id, out legal-person flag, out group, out contractor) -> the business,
    // -1 when unknown. The contractor is Null for a representative without one.
    registry.addMethod({QStringLiteral("UNSel_ReprBsn"),
                        [](ServerSession &session, MethodArgs &args) {
                            const auto place = reprPlace(session.db(), args.toInt(0));
                            if (!place)
                                return QVariant(NotFound);
                            args.set(1, place->isLegal);
                            args.set(2, place->group);
                            args.set(3, place->contractor);
                            return place->business;
                        },
                        false, Access::see({row(rows::Repr, arg(0))})});

    // (representative id, out legal-person flag, out group, out contractor, out the
    // contractor's group, out business) -> 1 when found, else 0.
    registry.addMethod({QStringLiteral("UNSel_ReprBsn_v2"),
                        [](ServerSession &session, MethodArgs &args) -> QVariant {
                            const auto place = reprPlace(session.db(), args.toInt(0));
                            if (!place)
                                return 0;
                            args.set(1, place->isLegal);
                            args.set(2, place->group);
                            args.set(3, place->contractor);
                            args.set(4, place->contractorGroup);
                            args.set(5, place->business);
                            return 1;
                        },
                        false, Access::see({row(rows::Repr, arg(0))})});
}

} // namespace vesk::server
