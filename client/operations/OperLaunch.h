#pragma once

class QWidget;

namespace vesk {

class ClientDataSet;
class TfExtDataValVesk;

// The only ways the rest of the workstation opens an operation. Each shows its editor
// modally, saves through SaveVeskOperation and returns true with the (new) id written into
// id when the operation was saved (or confirmed unchanged); false when the user cancelled.
// A refused save is shown in the editor, which stays open with everything typed. A missing
// right is raised as VeskError before anything opens; a user who lacks the kind's right but
// may use the archive opens an existing operation read-only.
//
// owner: the window the editor is centred on and owned by (the active window when nullptr).
bool EditFinOperation(int &id, bool readOnly, bool correction, bool copy, bool mirror,
                      QWidget *owner = nullptr);
// reserve: a new operation becomes a reservation of goods; without it an opened reservation
// becomes the shipment that derives from it.
bool EditWareOperation(int &id, bool readOnly, bool correction, bool copy, bool mirror,
                       bool reserve, QWidget *owner = nullptr);
bool EditOffsetOperation(int &id, bool readOnly, bool correction, bool copy,
                         QWidget *owner = nullptr);
bool EditEmptyOperation(int &id, bool readOnly, QWidget *owner = nullptr);

// Writes one operation in one server transaction: the record (positioned on its posted
// row), its detail rows keyed by id_Vesk_Oper (or none) and its extra values (or none).
// id: -1 for a new operation, which gets its new id written back. Returns true; every
// failure is rolled back, leaves id and the detail rows' change log as they were and is
// raised as VeskError "Ошибка при сохранении операции " followed by the cause.
bool SaveVeskOperation(int &id, ClientDataSet &record, ClientDataSet *detail,
                       TfExtDataValVesk *extraValues);

} // namespace vesk
