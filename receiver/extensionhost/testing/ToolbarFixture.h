#pragma once

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace ExtensionHostTesting {

// A toolbar widget shaped as the display window's: a button row "horizontalLayout" that ends in
// "separatorMinimizeAndClose" and a minimise button, above a column "verticalLayout".
inline std::unique_ptr<QWidget> makeToolbar(bool withMarker = true)
{
    auto toolbar = std::make_unique<QWidget>();
    toolbar->setObjectName("Toolbar");
    auto* outer = new QVBoxLayout(toolbar.get());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName("horizontalLayout");
    auto* column = new QVBoxLayout;
    column->setObjectName("verticalLayout");
    outer->addLayout(row);
    outer->addLayout(column);
    row->addWidget(new QPushButton("Connect"));
    if (withMarker) {
        auto* marker = new QLabel;
        marker->setObjectName("separatorMinimizeAndClose");
        row->addWidget(marker);
    }
    row->addWidget(new QPushButton("Minimise"));
    return toolbar;
}

} // namespace ExtensionHostTesting
