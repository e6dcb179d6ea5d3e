#pragma once

#include <QHBoxLayout>
#include <QWidget>

namespace vesk {

// Widgets side by side in one row of a form, without margins.
inline QWidget *OperRow(QWidget *parent, std::initializer_list<QWidget *> widgets,
                        int stretchIndex = 0)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (QWidget *widget : widgets)
        layout->addWidget(widget, index++ == stretchIndex ? 1 : 0);
    return row;
}

} // namespace vesk
