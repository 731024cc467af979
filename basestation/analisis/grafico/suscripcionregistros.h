#pragma once
// The one place where the analysis hears of the rows this process commits or
// deletes: the record store's notices, handed to the file's index. When commits
// move to a thread of their own, only this changes.

#include <QObject>

namespace basestation {

class AlmacenRegistros;
class IndiceRegistros;

class SuscripcionRegistros : public QObject {
    Q_OBJECT
public:
    SuscripcionRegistros(IndiceRegistros& indice, QObject* parent = nullptr);
    ~SuscripcionRegistros() override;

private:
    AlmacenRegistros* almacen_ = nullptr;
};

} // namespace basestation
