#include "app/TAppForm.h"

TAppForm::TAppForm(QWidget* parent) : QWidget(parent)
{
    FormCreate();
}

void TAppForm::FormCreate()
{
    setWindowTitle(QStringLiteral("Orvante - Velmora Music Player"));
}
