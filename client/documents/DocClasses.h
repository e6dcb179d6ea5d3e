#pragma once

#include "DocFramework.h"

// The nine kinds of stored document; each adds its computed line fields and its markers.
namespace vesk {

#define VESK_DOC_CLASS(Name)                                                                    \
    class Name : public TDocBase                                                                \
    {                                                                                           \
    public:                                                                                     \
        using TDocBase::TDocBase;                                                               \
                                                                                                \
    protected:                                                                                  \
        QList<FieldDef> computedLineFields() const override;                                   \
        void computeLine(ClientDataSet &lines, int position) override;                          \
        void fillMarkers(sheet::TemplateWorkbook &book) override;                               \
    };

VESK_DOC_CLASS(TDAcc)      // 1, invoice for payment
VESK_DOC_CLASS(TActCL)     // 2, mutual offset act
VESK_DOC_CLASS(TAF)        // 3, tax invoice
VESK_DOC_CLASS(TFinalAct)  // 4, act of work done
VESK_DOC_CLASS(TInv)       // 5, goods waybill
VESK_DOC_CLASS(TPayIn)     // 6, cash receipt order
VESK_DOC_CLASS(TWarrant)   // 7, power of attorney
VESK_DOC_CLASS(TWBill)     // 8, transport waybill
VESK_DOC_CLASS(TDoc_WHOrd) // 9, warehouse request

#undef VESK_DOC_CLASS

} // namespace vesk
