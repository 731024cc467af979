// The web view in the process, against Qt's own HTTP and WebSocket clients on
// loopback: what each path answers, the token, the headers, the endpoint, the
// push channel and its limits.

#include "basestation/integracion/servidorweb.h"
#include "basestation/integracion/vistaweb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using namespace basestation::integracion;

namespace {

// The spaces in it are deliberate work for the tests: the Authorization header carries them as
// they are, while the rows that pass the token in the query have to write each one as %20, so the
// server must decode the query before it compares.
const QString kToken = QStringLiteral("t0k3n de prueba");

// A WebSocket client whose messages and end are recorded from before it opens.
struct Cliente {
    std::unique_ptr<QWebSocket> ws = std::make_unique<QWebSocket>();
    // In arrival order. On an accepted channel index 0 is the "inicio" message and the pushes
    // follow from index 1, which is why the tests count from there.
    QList<QString> recibidos;
    bool conectado = false;
    bool cerrado = false;

    // Runs the event loop until message number indice has arrived, for at most 5 seconds. On a
    // timeout it returns an empty object instead of reading past the list, so tipo() gives an
    // empty string and the caller's comparison fails cleanly.
    QJsonObject siguiente(qsizetype indice)
    {
        if (!QTest::qWaitFor([&] { return recibidos.size() > indice; }, 5000))
            return {};
        return QJsonDocument::fromJson(recibidos.at(indice).toUtf8()).object();
    }
    QString tipo(qsizetype indice)
    {
        return siguiente(indice).value(QLatin1String("tipo")).toString();
    }
};

struct Respuesta {
    int estado = 0;
    QByteArray cuerpo;
    // Valid only while the test's manager lives: cleanup() destroys it with its replies. The body
    // is read once, into cuerpo, because readAll() empties the reply.
    QNetworkReply* reply = nullptr; // for its headers; owned by the test's manager
    QByteArray cabecera(const char* nombre) const { return reply->rawHeader(nombre); }
    QJsonObject json() const { return QJsonDocument::fromJson(cuerpo).object(); }
};

// The time mark is the present one, so reports made in one loop fall in the same second or in
// neighbouring ones. pushInicio relies on that when it bounds the number of points in the series.
RegistroPublicado registro(int clave, const QString& temperatura = QStringLiteral("25"))
{
    return {clave,
            QStringLiteral("Motor1"),
            QStringLiteral("21/12/2003"),
            temperatura,
            QStringLiteral("Activada"),
            QStringLiteral("10:00:00"),
            QDateTime::currentMSecsSinceEpoch()};
}

// The number at the end makes each picture's bytes different, so a test can tell which one was
// served and not just that some picture came.
QByteArray pngFalso(int n) { return QByteArrayLiteral("\x89PNG falso ") + QByteArray::number(n); }

// The view of station "norte" on loopback; port 0: the system's choice.
ServidorWeb::Opciones opciones(quint16 puerto, const QString& token = QString())
{
    // The six pictures go into the list in order, so picture 1 sits at index 0 and picture 6 at
    // index 5. The rows for /imagen/1.png, /imagen/6.png and /imagen/7.png in caminos_data check
    // both ends of that shift by one.
    ServidorWeb::Opciones o;
    o.ajustes.direccion = QHostAddress(QHostAddress::LocalHost);
    o.ajustes.puerto = puerto;
    o.ajustes.token = token;
    o.estacion = QStringLiteral("norte");
    for (int n = 1; n <= 6; ++n)
        o.imagenes << pngFalso(n);
    return o;
}

} // namespace

// The server and its clients share the test's thread, except in vistaEnSuHilo, so neither side
// advances unless the event loop runs. Waits therefore go through QTRY_*, qWaitFor, qWait or
// QSignalSpy::wait; a plain sleep would stop both ends at once.
class TestServidorWeb : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void caminos_data();
    void caminos();
    void cabecerasDeSeguridad();
    void token_data();
    void token();
    void tokenPorCookie();
    void endpoint();
    void endpointMal_data();
    void endpointMal();
    void pushInicio();
    void pushCambios();
    void pushEnTandas();
    void rechazosDelWebSocket_data();
    void rechazosDelWebSocket();
    void loQueDiceElClienteNoCambiaNada();
    void demasiadosClientes();
    void clienteQueNoLee();
    void puertoOcupado();
    void vistaEnSuHilo_data();
    void vistaEnSuHilo();

private:
    void arrancar(const QString& token = QString());
    // Sends one request and runs the event loop until it finishes, for at most 10 seconds. A
    // request that gets no answer comes back with status 0, since the missing attribute converts
    // to 0, and so fails the comparison with the expected status.
    Respuesta pedir(const QByteArray& metodo, const QString& camino,
                    const QList<std::pair<QByteArray, QByteArray>>& cabeceras = {});
    QUrl url(const QString& camino, const char* esquema = "http") const;
    // A WebSocket client after its handshake (or its refusal).
    std::unique_ptr<Cliente> conectar(const QString& camino = QStringLiteral("/ws"),
                                      const QList<std::pair<QByteArray, QByteArray>>& cab = {});

    // Made by arrancar(), so it stays null in the tests that build their own server, puertoOcupado
    // and vistaEnSuHilo; url(), pedir() and conectar() need it because they take the port from it.
    std::unique_ptr<ServidorWeb> s;
    std::unique_ptr<QNetworkAccessManager> red;
};

void TestServidorWeb::init()
{
    // A new manager for each test also means an empty cookie jar, so the cookie won in
    // tokenPorCookie cannot open the door for a later test. The manual redirect policy leaves a
    // 303 visible as the answer itself; if it were followed, its status, Location and Set-Cookie
    // would be hidden behind the next page.
    red = std::make_unique<QNetworkAccessManager>();
    red->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void TestServidorWeb::cleanup()
{
    red.reset();
    s.reset();
    // deleteLater() only posts an event, and between tests no loop is certain to deliver it.
    // Delivering those events here destroys what the closing sockets and the server left pending
    // before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestServidorWeb::arrancar(const QString& token)
{
    // Port 0 lets the system choose a free port, so test programs running side by side do not
    // collide. The real number is known only after escuchar(), which is why url() asks the server
    // for it.
    s = std::make_unique<ServidorWeb>(opciones(0, token));
    QString error;
    QVERIFY2(s->escuchar(&error), qPrintable(error));
    QVERIFY(s->puerto() != 0);
}

QUrl TestServidorWeb::url(const QString& camino, const char* esquema) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(QLatin1String(esquema))
                    .arg(s->puerto())
                    .arg(camino));
}

Respuesta TestServidorWeb::pedir(const QByteArray& metodo, const QString& camino,
                                 const QList<std::pair<QByteArray, QByteArray>>& cabeceras)
{
    QNetworkRequest pedido(url(camino));
    for (const auto& [nombre, valor] : cabeceras)
        pedido.setRawHeader(nombre, valor);
    QNetworkReply* r = red->sendCustomRequest(pedido, metodo);
    r->setParent(red.get());
    // The spy has to exist before the wait, and isFinished() is looked at first: a reply that had
    // already finished would not emit the signal again, and the wait would run its full 10
    // seconds.
    QSignalSpy fin(r, &QNetworkReply::finished);
    if (!r->isFinished())
        fin.wait(10000);
    return {r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll(), r};
}

std::unique_ptr<Cliente>
TestServidorWeb::conectar(const QString& camino,
                          const QList<std::pair<QByteArray, QByteArray>>& cabeceras)
{
    auto c = std::make_unique<Cliente>();
    // The lambdas keep the plain pointer because the Cliente stays at the same heap address when
    // the unique_ptr is handed to the caller. The connections are made before open(), so neither
    // the first message nor an early refusal can go unrecorded.
    Cliente* p = c.get();
    connect(p->ws.get(), &QWebSocket::textMessageReceived, this,
            [p](const QString& t) { p->recibidos << t; });
    connect(p->ws.get(), &QWebSocket::connected, this, [p] { p->conectado = true; });
    connect(p->ws.get(), &QWebSocket::disconnected, this, [p] { p->cerrado = true; });
    QNetworkRequest pedido(url(camino, "ws"));
    for (const auto& [nombre, valor] : cabeceras)
        pedido.setRawHeader(nombre, valor);
    p->ws->open(pedido);
    // Either outcome ends the wait: a refused handshake shows up as cerrado, an accepted one as
    // conectado. A client accepted and then closed by the server can have both set, so callers
    // that expect a refusal look at cerrado and the close code.
    if (!QTest::qWaitFor([p] { return p->conectado || p->cerrado; }, 5000))
        qWarning("el WebSocket no se abrió ni se cerró a tiempo");
    return c;
}

void TestServidorWeb::caminos_data()
{
    // The test data operator turns a plain literal into a QString, so paths can be written bare.
    // The QByteArray columns need the explicit type, as a row whose type differs from its column's
    // aborts the test.
    QTest::addColumn<QByteArray>("metodo");
    QTest::addColumn<QString>("camino");
    QTest::addColumn<int>("estado");
    QTest::addColumn<QByteArray>("tipo");

    QTest::newRow("página") << QByteArray("GET") << "/" << 200
                            << QByteArray("text/html; charset=utf-8");
    QTest::newRow("estilo") << QByteArray("GET") << "/estilo.css" << 200
                            << QByteArray("text/css; charset=utf-8");
    QTest::newRow("guion") << QByteArray("GET") << "/app.js" << 200
                           << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("endpoint") << QByteArray("GET") << "/api/estado" << 200
                              << QByteArray("application/json");
    QTest::newRow("imagen 1") << QByteArray("GET") << "/imagen/1.png" << 200
                              << QByteArray("image/png");
    QTest::newRow("imagen 6") << QByteArray("GET") << "/imagen/6.png" << 200
                              << QByteArray("image/png");
    QTest::newRow("imagen 7") << QByteArray("GET") << "/imagen/7.png" << 404
                              << QByteArray("application/json");
    QTest::newRow("otra cosa") << QByteArray("GET") << "/../etc/passwd" << 404
                               << QByteArray("application/json");
    // A plain GET on the push path lacks the upgrade headers, so the expected answer is 426,
    // upgrade required, and not 404: the path exists but speaks another protocol.
    QTest::newRow("ws sin WebSocket")
        << QByteArray("GET") << "/ws" << 426 << QByteArray("application/json");
    // HEAD is in the list on purpose: the view answers GET and nothing else, even for the method
    // that HTTP clients usually expect to work beside it.
    for (const char* metodo : {"POST", "PUT", "DELETE", "PATCH", "HEAD"})
        QTest::addRow("%s al endpoint", metodo)
            << QByteArray(metodo) << "/api/estado" << 405 << QByteArray("application/json");
    QTest::newRow("POST a la página")
        << QByteArray("POST") << "/" << 405 << QByteArray("application/json");
}

void TestServidorWeb::caminos()
{
    QFETCH(QByteArray, metodo);
    QFETCH(QString, camino);
    arrancar();
    const Respuesta r = pedir(metodo, camino);
    // QTEST compares with the column of that name in the current row, which is why estado and tipo
    // are not fetched above.
    QTEST(r.estado, "estado");
    QTEST(r.cabecera("Content-Type"), "tipo");
    if (r.estado == 405)
        QCOMPARE(r.cabecera("Allow"), QByteArray("GET"));
    if (camino == QLatin1String("/imagen/6.png"))
        QCOMPARE(r.cuerpo, pngFalso(6));
    if (camino == QLatin1String("/") && metodo == "GET")
        QVERIFY(r.cuerpo.contains("<html lang=\"es\">"));
}

void TestServidorWeb::cabecerasDeSeguridad()
{
    arrancar();
    for (const QString& camino :
         {QStringLiteral("/"), QStringLiteral("/api/estado"), QStringLiteral("/app.js"),
          QStringLiteral("/no-existe"), QStringLiteral("/imagen/3.png")}) {
        const Respuesta r = pedir("GET", camino);
        // The list of paths includes one that answers 404, so the headers are demanded of error
        // answers too. With default-src 'none' at the front, a browser refuses every kind of
        // content that the policy does not name afterwards.
        const QByteArray politica = r.cabecera("Content-Security-Policy");
        QVERIFY2(politica.startsWith("default-src 'none';"), camino.toUtf8());
        for (const char* parte : {"script-src 'self'", "connect-src 'self'",
                                  "frame-ancestors 'none'", "form-action 'none'"})
            QVERIFY2(politica.contains(parte), camino.toUtf8() + ": " + parte);
        // Rules out 'unsafe-inline' and 'unsafe-eval' in one go: the page's script and style must
        // stay in their own files, /app.js and /estilo.css, or this check fails.
        QVERIFY(!politica.contains("unsafe"));
        QCOMPARE(r.cabecera("X-Content-Type-Options"), QByteArray("nosniff"));
        QCOMPARE(r.cabecera("X-Frame-Options"), QByteArray("DENY"));
        QCOMPARE(r.cabecera("Referrer-Policy"), QByteArray("no-referrer"));
        // The state is never cached; the pictures may be.
        QCOMPARE(r.cabecera("Cache-Control"), camino.startsWith(QLatin1String("/imagen"))
                                                  ? QByteArray("private, max-age=86400")
                                                  : QByteArray("no-store"));
    }
}

void TestServidorWeb::token_data()
{
    QTest::addColumn<QString>("camino");
    QTest::addColumn<QByteArray>("autorizacion");
    QTest::addColumn<int>("estado");

    const QByteArray bueno = "Bearer " + kToken.toUtf8();
    for (const char* camino : {"/", "/api/estado", "/app.js", "/imagen/1.png"}) {
        QTest::addRow("%s sin token", camino) << camino << QByteArray() << 401;
        QTest::addRow("%s token malo", camino) << camino << QByteArray("Bearer otro") << 401;
        // The right header minus its last character. It must be refused like a wholly different
        // one, so comparing only a prefix or only the length received would not pass.
        QTest::addRow("%s token casi", camino) << camino << bueno.chopped(1) << 401;
        QTest::addRow("%s token bueno", camino) << camino << bueno << 200;
    }
    QTest::newRow("en la consulta")
        << "/api/estado?token=t0k3n%20de%20prueba" << QByteArray() << 200;
    QTest::newRow("malo en la consulta") << "/api/estado?token=t0k3n" << QByteArray() << 401;
    // Only the wrong token is tried on the page here. The right one in the page's query does not
    // answer 200 but 303 with a cookie, which tokenPorCookie covers.
    QTest::newRow("malo en la consulta de la página") << "/?token=t0k3n" << QByteArray() << 401;
}

void TestServidorWeb::token()
{
    QFETCH(QString, camino);
    QFETCH(QByteArray, autorizacion);
    arrancar(kToken);
    QList<std::pair<QByteArray, QByteArray>> cabeceras;
    // The rows with an empty value send no header at all, so they test a missing Authorization and
    // not an empty one.
    if (!autorizacion.isEmpty())
        cabeceras.append({"Authorization", autorizacion});
    const Respuesta r = pedir("GET", camino, cabeceras);
    QTEST(r.estado, "estado");
    if (r.estado == 401) {
        // HTTP asks every 401 to say which scheme is wanted. The two checks that follow make sure
        // the refusal leaks neither the expected token nor anything of the station's state.
        QCOMPARE(r.cabecera("WWW-Authenticate"), QByteArray("Bearer realm=\"basestation\""));
        QVERIFY(!r.cuerpo.contains(kToken.toUtf8()));
        QVERIFY(!r.cuerpo.contains("Motor"));
    }
}

void TestServidorWeb::tokenPorCookie()
{
    arrancar(kToken);
    // The address given to a supervisor: the token goes into a cookie and out of the URL.
    Respuesta r = pedir("GET", QStringLiteral("/?token=t0k3n%20de%20prueba"));
    QCOMPARE(r.estado, 303);
    QCOMPARE(r.cabecera("Location"), QByteArray("/"));
    const QByteArray galleta = r.cabecera("Set-Cookie");
    QVERIFY2(galleta.contains("HttpOnly") && galleta.contains("SameSite=Strict")
                 && galleta.contains("Path=/"),
             galleta);
    // The manager keeps the cookie, as a browser does.
    for (const QString& camino : {QStringLiteral("/"), QStringLiteral("/api/estado")})
        QCOMPARE(pedir("GET", camino).estado, 200);
    // ... and the push channel takes it too.
    QList<std::pair<QByteArray, QByteArray>> cookie{{"Cookie", galleta.split(';').first()}};
    // QWebSocket does not share the manager's cookie jar, so the cookie is sent by hand. Only the
    // name=value part before the first ';' goes back to a server; HttpOnly, SameSite and Path are
    // instructions for the browser.
    QCOMPARE(conectar(QStringLiteral("/ws"), cookie)->tipo(0), QStringLiteral("inicio"));
}

void TestServidorWeb::endpoint()
{
    arrancar();
    EstadoEstacion e;
    e.Motor = QStringLiteral("Motor2");
    e.Alarma = QStringLiteral("Activada");
    e.Temperatura = QStringLiteral("27");
    e.imagen = 4;
    e.escucha = {Enlace::Estado::Conectado, QStringLiteral("127.0.0.1")};
    s->cambiarEstado(e);
    // Goes 20 past what the view keeps, so keys 1 to 1020 are added and the oldest 20 must fall
    // out. The default answer of 50 is then 971 to 1020, and the longest one starts at 21.
    for (int i = 1; i <= ServidorWeb::kRegistrosGuardados + 20; ++i)
        s->agregarRegistro(registro(i));

    QJsonObject o = pedir("GET", QStringLiteral("/api/estado")).json();
    QCOMPARE(o.value(QLatin1String("estacion")).toString(), QStringLiteral("norte"));
    const QJsonObject estado = o.value(QLatin1String("estado")).toObject();
    QCOMPARE(estado.value(QLatin1String("Temperatura")).toString(), QStringLiteral("27"));
    QCOMPARE(estado.value(QLatin1String("imagen")).toInt(), 4);
    QCOMPARE(estado.value(QLatin1String("escucha")).toObject().value(QLatin1String("estado")),
             QJsonValue(QStringLiteral("conectado")));
    // The last 50 by default, oldest first.
    QJsonArray lista = o.value(QLatin1String("registros")).toArray();
    QCOMPARE(lista.size(), 50);
    QCOMPARE(lista.first().toObject().value(QLatin1String("clave")).toInt(), 971);
    QCOMPARE(lista.last().toObject().value(QLatin1String("clave")).toInt(), 1020);

    // Asks the endpoint with the given query and returns just the keys, in the order received, so
    // that count, order and range are checked in one comparison.
    const auto claves = [&](const QString& consulta) {
        QList<int> c;
        const QJsonArray l = pedir("GET", QStringLiteral("/api/estado?") + consulta)
                                 .json()
                                 .value(QLatin1String("registros"))
                                 .toArray();
        for (const QJsonValue& v : l)
            c << v.toObject().value(QLatin1String("clave")).toInt();
        return c;
    };
    QCOMPARE(claves(QStringLiteral("registros=3")), (QList<int>{1018, 1019, 1020}));
    QCOMPARE(claves(QStringLiteral("registros=0")), QList<int>{});
    // No more than the view keeps.
    const QList<int> todas = claves(QStringLiteral("registros=1000"));
    QCOMPARE(todas.size(), ServidorWeb::kRegistrosGuardados);
    QCOMPARE(todas.first(), 21);
}

void TestServidorWeb::endpointMal_data()
{
    QTest::addColumn<QString>("consulta");
    // The accepted range is 0 to 1000, both ends included, as endpoint() shows. These rows stand
    // just outside each end, and add text and an empty value, which must be an error and not fall
    // back to the default of 50.
    QTest::newRow("negativo") << "registros=-1";
    QTest::newRow("demasiados") << "registros=1001";
    QTest::newRow("texto") << "registros=todos";
    QTest::newRow("vacío") << "registros=";
}

void TestServidorWeb::endpointMal()
{
    QFETCH(QString, consulta);
    arrancar();
    const Respuesta r = pedir("GET", QStringLiteral("/api/estado?") + consulta);
    QCOMPARE(r.estado, 400);
    QVERIFY(r.json().value(QLatin1String("error")).toString().contains(QLatin1String("0 a 1000")));
}

void TestServidorWeb::pushInicio()
{
    arrancar();
    EstadoEstacion e;
    e.Temperatura = QStringLiteral("31");
    s->cambiarEstado(e);
    // The temperature tells the reports apart in the series: report 60 carries 20 + 60 % 10 = 20,
    // the value the last point must show. Of the 60 reports the first message brings 11 to 60.
    for (int i = 1; i <= 60; ++i)
        s->agregarRegistro(registro(i, QString::number(20 + i % 10)));
    const QJsonObject inicio = conectar()->siguiente(0);
    QCOMPARE(inicio.value(QLatin1String("tipo")).toString(), QStringLiteral("inicio"));
    QCOMPARE(inicio.value(QLatin1String("estacion")).toString(), QStringLiteral("norte"));
    QCOMPARE(inicio.value(QLatin1String("estado"))
                 .toObject()
                 .value(QLatin1String("Temperatura"))
                 .toString(),
             QStringLiteral("31"));
    const QJsonArray lista = inicio.value(QLatin1String("registros")).toArray();
    QCOMPARE(lista.size(), 50);
    QCOMPARE(lista.last().toObject().value(QLatin1String("clave")).toInt(), 60);
    // All 60 came within a second or two: one point a second, the last of each.
    const QJsonArray serie = inicio.value(QLatin1String("serie")).toArray();
    QVERIFY(serie.size() >= 1 && serie.size() <= 3);
    QCOMPARE(serie.last().toArray().at(1).toString(), QStringLiteral("20"));
}

void TestServidorWeb::pushCambios()
{
    arrancar();
    std::unique_ptr<Cliente> c = conectar();
    QCOMPARE(c->tipo(0), QStringLiteral("inicio"));
    QCOMPARE(s->clientes(), 1);

    // A push carries only what changed: a report alone comes without "estado", and the state
    // change further down comes without "registros". The page can therefore not take a missing
    // field as an emptied one.
    s->agregarRegistro(registro(7, QStringLiteral("26")));
    QJsonObject cambios = c->siguiente(1);
    QCOMPARE(cambios.value(QLatin1String("tipo")).toString(), QStringLiteral("cambios"));
    QVERIFY(!cambios.contains(QLatin1String("estado")));
    const QJsonArray lista = cambios.value(QLatin1String("registros")).toArray();
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista.first().toObject().value(QLatin1String("clave")).toInt(), 7);
    QCOMPARE(cambios.value(QLatin1String("omitidos")).toInt(), 0);
    QCOMPARE(cambios.value(QLatin1String("serie")).toArray().last().toArray().at(1).toString(),
             QStringLiteral("26"));

    EstadoEstacion e;
    e.serie = {Enlace::Estado::Abierto, QStringLiteral("/dev/ttyS0")};
    s->cambiarEstado(e);
    cambios = c->siguiente(2);
    QCOMPARE(cambios.value(QLatin1String("estado"))
                 .toObject()
                 .value(QLatin1String("serie"))
                 .toObject()
                 .value(QLatin1String("detalle"))
                 .toString(),
             QStringLiteral("/dev/ttyS0"));
    QVERIFY(!cambios.contains(QLatin1String("registros")));

    c->ws->close();
    // The count drops only when the server has processed the closing handshake, so it is awaited
    // and not read at once.
    QTRY_COMPARE(s->clientes(), 0);
}

void TestServidorWeb::pushEnTandas()
{
    arrancar();
    std::unique_ptr<Cliente> c = conectar();
    QCOMPARE(c->tipo(0), QStringLiteral("inicio"));
    const QList<QString>& recibidos = c->recibidos;
    // A flood: the view gets at most one push per interval, each with the newest
    // 50 and the count of those it left out; nothing is lost from the count.
    const int n = 500;
    // Without the short waits the loop would never return to the event loop and all 500 reports
    // could leave in a single push. Five bursts of 100 with 30 ms after each let the server's
    // timer act while the flood is still going on.
    for (int i = 1; i <= n; ++i) {
        s->agregarRegistro(registro(i));
        if (i % 100 == 0)
            QTest::qWait(30);
    }
    int vistos = 0;
    int ultima = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The condition is evaluated many times while waiting, so the sum starts again from
            // zero each time. A push that covers 100 reports counts as 50 in the list plus 50 in
            // "omitidos". The loop starts at 1 to skip "inicio", which came before any report.
            vistos = 0;
            for (qsizetype k = 1; k < recibidos.size(); ++k) {
                const QJsonObject o = QJsonDocument::fromJson(recibidos.at(k).toUtf8()).object();
                const QJsonArray l = o.value(QLatin1String("registros")).toArray();
                vistos += int(l.size()) + o.value(QLatin1String("omitidos")).toInt();
                if (!l.isEmpty())
                    ultima = l.last().toObject().value(QLatin1String("clave")).toInt();
            }
            return vistos == n;
        },
        5000));
    QCOMPARE(ultima, n);
    const qsizetype pushes = recibidos.size() - 1;
    // At least 2 shows that the reports did not wait for the flood to end; at most 10 shows that
    // they were grouped, far from one message per report.
    QVERIFY2(pushes >= 2 && pushes <= 10, QByteArray::number(pushes));
}

void TestServidorWeb::rechazosDelWebSocket_data()
{
    QTest::addColumn<QString>("camino");
    QTest::addColumn<QByteArray>("autorizacion");
    QTest::addColumn<QByteArray>("origen");
    QTest::addColumn<bool>("aceptado");

    const QByteArray bueno = "Bearer " + kToken.toUtf8();
    QTest::newRow("sin token") << "/ws" << QByteArray() << QByteArray() << false;
    QTest::newRow("token malo") << "/ws" << QByteArray("Bearer x") << QByteArray() << false;
    QTest::newRow("token bueno") << "/ws" << bueno << QByteArray() << true;
    QTest::newRow("token en la consulta")
        << "/ws?token=t0k3n%20de%20prueba" << QByteArray() << QByteArray() << true;
    QTest::newRow("otra ruta") << "/otra" << bueno << QByteArray() << false;
    // The %1 is filled in with the server's port when the test runs, because the port is not yet
    // known when the rows are built. An origin is scheme, host and port together, so the same host
    // with port 1 counts as foreign. Browsers let a page open a WebSocket to another site and only
    // report the origin, so the check is the server's job.
    QTest::newRow("origen propio") << "/ws" << bueno << QByteArray("http://127.0.0.1:%1") << true;
    QTest::newRow("origen ajeno") << "/ws" << bueno << QByteArray("http://malo.example") << false;
    QTest::newRow("mismo host, otro puerto")
        << "/ws" << bueno << QByteArray("http://127.0.0.1:1") << false;
}

void TestServidorWeb::rechazosDelWebSocket()
{
    QFETCH(QString, camino);
    QFETCH(QByteArray, autorizacion);
    QFETCH(QByteArray, origen);
    QFETCH(bool, aceptado);
    arrancar(kToken);
    QList<std::pair<QByteArray, QByteArray>> cabeceras;
    if (!autorizacion.isEmpty())
        cabeceras.append({"Authorization", autorizacion});
    if (!origen.isEmpty())
        cabeceras.append({"Origin", origen.replace("%1", QByteArray::number(s->puerto()))});
    std::unique_ptr<Cliente> c = conectar(camino, cabeceras);
    if (aceptado) {
        QCOMPARE(c->tipo(0), QStringLiteral("inicio"));
        QCOMPARE(s->clientes(), 1);
        return;
    }
    // Refused at the handshake, or closed right after it as a policy violation;
    // either way not one message.
    QTRY_VERIFY(c->cerrado || !c->conectado);
    // A close code means something only if the handshake was completed; a client refused earlier
    // never had a channel to close.
    if (c->conectado)
        QCOMPARE(c->ws->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // Gives a message sent by mistake time to arrive; without the wait the empty list would prove
    // nothing.
    QTest::qWait(50);
    QVERIFY(c->recibidos.isEmpty());
    QCOMPARE(s->clientes(), 0);
}

void TestServidorWeb::loQueDiceElClienteNoCambiaNada()
{
    arrancar();
    s->agregarRegistro(registro(1));
    std::unique_ptr<Cliente> c = conectar();
    QCOMPARE(c->tipo(0), QStringLiteral("inicio"));
    const QByteArray antes = pedir("GET", QStringLiteral("/api/estado")).cuerpo;
    // Shaped like a state update, so a server that acted on it would show Motor3 in the next
    // answer. The whole body is compared byte for byte with the one from before.
    c->ws->sendTextMessage(
        QStringLiteral("{\"tipo\":\"estado\",\"estado\":{\"Motor\":\"Motor3\"}}"));
    c->ws->sendBinaryMessage(QByteArray(512, 'x'));
    QTest::qWait(200);
    QCOMPARE(pedir("GET", QStringLiteral("/api/estado")).cuerpo, antes);
    QCOMPARE(c->recibidos.size(), 1);
    // A message larger than the view reads closes the channel instead of filling memory.
    c->ws->sendTextMessage(QString(64 * 1024, u'x'));
    QTRY_VERIFY(c->cerrado);
    QTRY_COMPARE(s->clientes(), 0);
}

void TestServidorWeb::demasiadosClientes()
{
    arrancar();
    // The clients have to be kept here: destroying a Cliente closes its socket and would free the
    // place that the test needs taken.
    std::vector<std::unique_ptr<Cliente>> clientes;
    for (int i = 0; i < ServidorWeb::kMaxClientes; ++i) {
        clientes.push_back(conectar());
        QVERIFY(clientes.back()->conectado);
    }
    QTRY_COMPARE(s->clientes(), ServidorWeb::kMaxClientes);
    std::unique_ptr<Cliente> otro = conectar();
    QTRY_VERIFY(otro->cerrado);
    // A code of its own lets the client tell a full view from a refusal by policy. The extra
    // client gets no "inicio" and is not counted among the clients.
    QCOMPARE(int(otro->ws->closeCode()), ServidorWeb::kCierreLleno);
    QVERIFY(otro->recibidos.isEmpty());
    QCOMPARE(s->clientes(), ServidorWeb::kMaxClientes);
    // One leaves: another gets in.
    clientes.front()->ws->close();
    QTRY_COMPARE(s->clientes(), ServidorWeb::kMaxClientes - 1);
    QCOMPARE(conectar()->tipo(0), QStringLiteral("inicio"));
    // The client of the line above is a temporary and is already destroyed, but the server cannot
    // have noticed, as the event loop has not run since. A wait between the two lines would let
    // the count drop again.
    QCOMPARE(s->clientes(), ServidorWeb::kMaxClientes);
}

void TestServidorWeb::clienteQueNoLee()
{
    arrancar();
    // A client that shakes hands and then never reads.
    QTcpSocket mudo;
    // QTcpSocket reads by itself into its own buffer whenever the event loop runs, even if nobody
    // calls read(). Capped at one byte, it leaves the data in the system's buffers, which fill up
    // and make the rest pile up on the server's side.
    mudo.setReadBufferSize(1);
    mudo.connectToHost(QHostAddress::LocalHost, s->puerto());
    // Blocking the thread is harmless here: the system completes the TCP connection for a
    // listening port before the server gets to accept it.
    QVERIFY(mudo.waitForConnected(5000));
    mudo.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
               "Sec-WebSocket-Version: 13\r\n\r\n");
    QTRY_COMPARE(s->clientes(), 1);
    std::unique_ptr<Cliente> lector = conectar();
    QTRY_COMPARE(s->clientes(), 2);
    QCOMPARE(lector->tipo(0), QStringLiteral("inicio"));
    // Big reports, a push of them at a time, each read whole by the reader before
    // the next, until the silent one holds more than the bound.
    const QString grande(60 * 1024, u'9');
    // Each round adds 50 reports, as many as one push holds, without running the event loop, so
    // they leave together: about 3 million characters of temperature (50 × 61,440). After round 0
    // the reader has "inicio" and one push, hence tanda + 2. The loop ends when the silent client
    // is dropped; 40 rounds are just a limit so that a failure cannot run on for ever.
    for (int tanda = 0; tanda < 40 && s->clientes() == 2; ++tanda) {
        for (int i = 0; i < 50; ++i)
            s->agregarRegistro(registro(tanda * 50 + i, grande));
        QTRY_VERIFY_WITH_TIMEOUT(lector->recibidos.size() == tanda + 2, 20000);
        QTest::qWait(ServidorWeb::kIntervaloMs);
    }
    QCOMPARE(s->clientes(), 1);
    QVERIFY(lector->ws->isValid());
    // The reader was sent more than the bound in total and is still connected, which shows that
    // the bound applies to what a client has left unread and not to how much it has received.
    qint64 leidos = 0;
    for (const QString& t : std::as_const(lector->recibidos))
        leidos += t.size();
    QVERIFY(leidos > ServidorWeb::kMaxPendiente);
}

void TestServidorWeb::puertoOcupado()
{
    QTcpServer ocupado;
    QVERIFY(ocupado.listen(QHostAddress::LocalHost, 0));
    // Built by hand because arrancar() demands that listening succeeds. The other server holds the
    // port for the whole test, and the error must give both the reason and the port number, so
    // that whoever reads it knows what to change.
    ServidorWeb::Opciones o;
    o.ajustes.direccion = QHostAddress(QHostAddress::LocalHost);
    o.ajustes.puerto = ocupado.serverPort();
    ServidorWeb servidor(o);
    QString error;
    QVERIFY(!servidor.escuchar(&error));
    QVERIFY2(error.contains(QStringLiteral("el puerto ya está en uso")), qPrintable(error));
    QVERIFY2(error.contains(QString::number(ocupado.serverPort())), qPrintable(error));
}

void TestServidorWeb::vistaEnSuHilo_data()
{
    QTest::addColumn<bool>("ocupado");
    QTest::newRow("libre") << false;
    QTest::newRow("puerto ocupado") << true;
}

void TestServidorWeb::vistaEnSuHilo()
{
    QFETCH(bool, ocupado);
    QTcpServer otro;
    QVERIFY(otro.listen(QHostAddress::LocalHost, 0));
    auto vista = std::make_unique<VistaWeb>(opciones(ocupado ? otro.serverPort() : 0));
    QList<quint16> puertos;
    QStringList fallos;
    // With this as the context object the lambdas run on the test's thread, even for signals
    // emitted on the server's one, so the two lists need no lock.
    connect(vista.get(), &VistaWeb::escuchando, this, [&](quint16 p) { puertos << p; });
    connect(vista.get(), &VistaWeb::fallo, this, [&](const QString& m) { fallos << m; });
    // Started once heard: the answer about the port is never lost.
    vista->arrancar();
    // The sum must be exactly 1: starting ends in one port or one failure, whichever the row calls
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(puertos.size() + fallos.size(), 1, 10000);
    if (ocupado) {
        QVERIFY2(fallos.at(0).contains(QStringLiteral("el puerto ya está en uso")),
                 qPrintable(fallos.at(0)));
        return;
    }
    QVERIFY(puertos.at(0) != 0);
    // A report handed over on this thread reaches a browser of the server's thread.
    QWebSocket ws;
    QStringList recibidos;
    bool cerrado = false;
    connect(&ws, &QWebSocket::textMessageReceived, this, [&](const QString& t) { recibidos << t; });
    connect(&ws, &QWebSocket::disconnected, this, [&] { cerrado = true; });
    ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(puertos.at(0))));
    // The "inicio" message has to be in before the report is handed over; otherwise the report
    // could already be part of it and no second message would come.
    QTRY_COMPARE_WITH_TIMEOUT(recibidos.size(), 1, 10000);
    vista->agregarRegistro(registro(9, QStringLiteral("31")));
    QTRY_COMPARE_WITH_TIMEOUT(recibidos.size(), 2, 10000);
    const QJsonObject cambios = QJsonDocument::fromJson(recibidos.at(1).toUtf8()).object();
    QCOMPARE(cambios.value(QLatin1String("registros"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QLatin1String("clave"))
                 .toInt(),
             9);
    // Gone: the server closes its clients on its own thread, which is joined.
    vista.reset();
    // The server's side is finished once reset() returns, but this client lives on the test's
    // thread and learns of the closing only when the event loop runs again.
    QTRY_VERIFY_WITH_TIMEOUT(cerrado, 10000);
}

// Runs on a QCoreApplication, which gives the event loop the sockets need without requiring a
// display.
QTEST_GUILESS_MAIN(TestServidorWeb)
#include "test_servidorweb.moc"
