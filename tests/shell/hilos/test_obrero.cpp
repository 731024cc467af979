// The long-lived worker: work in order on its own thread, signals heard when
// connected before the start, what lives there destroyed there, and an end that
// always joins the thread, also when the work overruns the bound.

#include "shell/hilos/obrero.h"

#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

// Says on which thread it was destroyed.
class Testigo : public QObject {
    Q_OBJECT
public:
    Testigo(QObject* padre, std::atomic<QThread*>& donde) : QObject(padre), donde_(donde) { }
    ~Testigo() override { donde_ = QThread::currentThread(); }

signals:
    void listo(int valor);

private:
    std::atomic<QThread*>& donde_;
};

QStringList* gAvisos = nullptr;
std::promise<void>* gAlAvisar = nullptr;

void grabar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    if (tipo != QtWarningMsg || qstrcmp(contexto.category, "estaciones.hilos") != 0)
        return;
    if (gAvisos)
        gAvisos->append(texto);
    if (gAlAvisar)
        std::exchange(gAlAvisar, nullptr)->set_value();
}

} // namespace

Q_DECLARE_METATYPE(shell::Obrero::Espera)

class TestObrero : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void enOrdenEnSuHilo_data() { esperas(); }
    void enOrdenEnSuHilo();
    void senalesConectadasAntesDeArrancar();
    void loDeSuHiloMuereEnSuHilo();
    void detenerHaceLoEncargado_data() { esperas(); }
    void detenerHaceLoEncargado();
    void plazoExcedidoSeDiceYSeEspera_data() { esperas(); }
    void plazoExcedidoSeDiceYSeEspera();
    void sinArrancarNadaCorre_data() { esperas(); }
    void sinArrancarNadaCorre();

private:
    // The two ways of sleeping between pieces of work: column "espera".
    static void esperas();

    QStringList avisos_;
    QtMessageHandler anterior_ = nullptr;
};

using Espera = shell::Obrero::Espera;

void TestObrero::esperas()
{
    QTest::addColumn<Espera>("espera");
    QTest::newRow("bucle de eventos") << Espera::Eventos;
    QTest::newRow("solo la cola") << Espera::Cola;
}

void TestObrero::init()
{
    avisos_.clear();
    gAvisos = &avisos_;
    anterior_ = qInstallMessageHandler(grabar);
}

void TestObrero::cleanup()
{
    qInstallMessageHandler(anterior_);
    gAvisos = nullptr;
    gAlAvisar = nullptr;
}

void TestObrero::enOrdenEnSuHilo()
{
    QFETCH(Espera, espera);
    shell::Obrero obrero(QStringLiteral("prueba"), espera);
    // Only the thread touches it: no lock, and a wrong thread shows in hilos.
    std::vector<int> hechos;
    std::vector<QThread*> hilos;
    const auto anotar = [&](int n) {
        return [&, n] {
            hechos.push_back(n);
            hilos.push_back(QThread::currentThread());
        };
    };
    // Given before the start: waits, then runs first.
    QVERIFY(obrero.encargar(anotar(0)));
    obrero.arrancar();
    // Four threads give 500 each at once; each one's own come in its order.
    std::vector<std::thread> dadores;
    for (int d = 1; d <= 4; ++d)
        dadores.emplace_back([&, d] {
            for (int i = 0; i < 500; ++i)
                obrero.encargar(anotar(d * 1000 + i));
        });
    for (std::thread& t : dadores)
        t.join();
    QVERIFY(obrero.detener());
    QCOMPARE(hechos.size(), size_t(2001));
    QCOMPARE(hechos.front(), 0);
    for (int d = 1; d <= 4; ++d) {
        int siguiente = d * 1000;
        for (int n : hechos)
            if (n / 1000 == d)
                QCOMPARE(n, siguiente++);
        QCOMPARE(siguiente, d * 1000 + 500);
    }
    QVERIFY(
        std::all_of(hilos.begin(), hilos.end(), [&](QThread* h) { return h == hilos.front(); }));
    QVERIFY(hilos.front() != QThread::currentThread());
}

void TestObrero::senalesConectadasAntesDeArrancar()
{
    // The first work emits at once: whoever connected before the start hears it.
    std::atomic<QThread*> donde{nullptr};
    shell::Obrero obrero(QStringLiteral("prueba"));
    Testigo testigo(nullptr, donde);
    QList<int> oidos;
    connect(&testigo, &Testigo::listo, this, [&](int valor) { oidos << valor; });
    std::atomic<bool> enSuHilo{false};
    obrero.encargar([&] {
        enSuHilo = obrero.enSuHilo();
        emit testigo.listo(7);
    });
    obrero.arrancar();
    QTRY_COMPARE_WITH_TIMEOUT(oidos, QList<int>{7}, 10000);
    QVERIFY(obrero.detener());
    QVERIFY(enSuHilo.load());
    QVERIFY(!obrero.enSuHilo());
}

void TestObrero::loDeSuHiloMuereEnSuHilo()
{
    std::atomic<QThread*> murio{nullptr};
    std::atomic<QThread*> suHilo{nullptr};
    std::atomic<int> vueltas{0};
    {
        shell::Obrero obrero(QStringLiteral("prueba"));
        obrero.arrancar();
        std::promise<void> andando;
        obrero.encargar([&] {
            suHilo = QThread::currentThread();
            // A timer of the thread's own, running when the end comes.
            auto* t = new QTimer(new Testigo(obrero.contexto(), murio));
            QObject::connect(t, &QTimer::timeout, [&] {
                if (++vueltas == 3)
                    andando.set_value();
            });
            t->start(1);
        });
        andando.get_future().wait();
        // Gone with the worker, without detener(): the destructor ends it.
    }
    QVERIFY(suHilo.load() != nullptr);
    QCOMPARE(murio.load(), suHilo.load());
    QVERIFY(avisos_.isEmpty());
}

void TestObrero::detenerHaceLoEncargado()
{
    QFETCH(Espera, espera);
    shell::Obrero obrero(QStringLiteral("prueba"), espera);
    obrero.arrancar();
    std::atomic<int> hechos{0};
    // The first holds the thread until detener() was called: the rest wait behind it.
    std::promise<void> soltar;
    std::shared_future<void> suelto = soltar.get_future().share();
    obrero.encargar([suelto] { suelto.wait(); });
    for (int i = 0; i < 100; ++i)
        obrero.encargar([&] { ++hechos; });
    std::thread soltador([&] {
        // Once detener() closed the queue, nothing more is taken.
        while (obrero.encargar([] {}))
            std::this_thread::yield();
        soltar.set_value();
    });
    QVERIFY(obrero.detener());
    soltador.join();
    QCOMPARE(hechos.load(), 100);
    QVERIFY(!obrero.encargar([&] { ++hechos; }));
    QVERIFY(obrero.detener());
    QCOMPARE(hechos.load(), 100);
}

void TestObrero::plazoExcedidoSeDiceYSeEspera()
{
    QFETCH(Espera, espera);
    shell::Obrero obrero(QStringLiteral("lento"), espera);
    obrero.arrancar();
    // The work ends only once the overrun was said: the bound is always passed.
    std::promise<void> dicho;
    std::future<void> alDecirlo = dicho.get_future();
    gAlAvisar = &dicho;
    std::atomic<bool> terminado{false};
    obrero.encargar([&] {
        alDecirlo.wait();
        terminado = true;
    });
    QVERIFY(!obrero.detener(std::chrono::milliseconds(1)));
    // Joined, not left behind: the work had ended when detener() returned.
    QVERIFY(terminado.load());
    QCOMPARE(avisos_.size(), 1);
    QVERIFY(avisos_.at(0).contains(QStringLiteral("«lento»")));
}

void TestObrero::sinArrancarNadaCorre()
{
    QFETCH(Espera, espera);
    bool corrio = false;
    {
        shell::Obrero obrero(QStringLiteral("prueba"), espera);
        QVERIFY(obrero.encargar([&] { corrio = true; }));
        QVERIFY(obrero.detener());
        QVERIFY(!obrero.encargar([&] { corrio = true; }));
    }
    QVERIFY(!corrio);
}

QTEST_GUILESS_MAIN(TestObrero)
#include "test_obrero.moc"
