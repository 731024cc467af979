/* The client and poller that bench/ingest puts in front of every logger, so
 * that each is fed and watched the same way. It writes on a file descriptor it
 * inherits (a connected TCP socket, or a pseudo-terminal for the serial path)
 * and reads the logger's record file as another program would (read-only,
 * SELECT max(rowid)), or its PostgreSQL server when ARCHIVO is a postgresql://
 * URL (a prepared SELECT max(Id), on a connection kept open).
 *
 *     cliente_ingest FD ARCHIVO TELEGRAMAS [INTERVALO_US [BYTE_US]]
 *
 * TELEGRAMAS is a file with one telegram a line. Without an interval each
 * telegram is sent once the one before is a committed row; its send-to-commit
 * time is printed in ns, one line each, then "total T", the whole run. With an
 * interval the telegrams go on a fixed schedule (telegram i at i * INTERVALO_US,
 * each its own write) whatever the logger does; "tiempo_real 1" when the
 * sender could run in real time, "envio T" says when each one
 * left and "muestra T FILAS" the rows seen every half millisecond, T in ns from
 * the schedule's start, until every telegram is a row or the rows stop growing.
 * With BYTE_US too, each byte of a telegram is a write of its own, BYTE_US
 * apart, as a serial line at that pace delivers them (1042 at 9600 baud). */
#define _GNU_SOURCE
#include <libpq-fe.h>
#include <sqlite3.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define ESPERA_MAXIMA_NS (10LL * 1000000000LL)
#define QUIETUD_NS (2LL * 1000000000LL)
#define MUESTREO_NS 500000LL
/* Sleep until this close to a send, then spin: a wake-up comes late by tens of µs. */
#define MARGEN_GIRO_NS 80000LL

static int64_t ahora(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void dormir_hasta(int64_t ns)
{
    struct timespec t = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, NULL) == EINTR) { }
}

struct telegramas {
    char* datos;
    size_t* inicio;
    size_t* largo;
    size_t n;
};

static int leer_telegramas(const char* ruta, struct telegramas* t)
{
    FILE* f = fopen(ruta, "rb");
    if (!f)
        return 0;
    fseek(f, 0, SEEK_END);
    long tam = ftell(f);
    fseek(f, 0, SEEK_SET);
    t->datos = malloc((size_t)tam + 1);
    if (!t->datos || fread(t->datos, 1, (size_t)tam, f) != (size_t)tam) {
        fclose(f);
        return 0;
    }
    fclose(f);
    size_t lineas = 0;
    for (long i = 0; i < tam; ++i)
        lineas += t->datos[i] == '\n';
    t->inicio = malloc((lineas + 1) * sizeof(size_t));
    t->largo = malloc((lineas + 1) * sizeof(size_t));
    t->n = 0;
    size_t desde = 0;
    for (size_t i = 0; i <= (size_t)tam; ++i) {
        if (i == (size_t)tam || t->datos[i] == '\n') {
            if (i > desde) {
                t->inicio[t->n] = desde;
                t->largo[t->n] = i - desde;
                ++t->n;
            }
            desde = i + 1;
        }
    }
    return 1;
}

static int enviar(int fd, const char* datos, size_t n)
{
    while (n > 0) {
        ssize_t escritos = write(fd, datos, n);
        if (escritos > 0) {
            datos += escritos;
            n -= (size_t)escritos;
        } else if (escritos < 0 && (errno == EAGAIN || errno == EINTR)) {
            struct pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 1000);
        } else {
            perror("write");
            return 0;
        }
    }
    return 1;
}

struct lector {
    sqlite3* db;
    sqlite3_stmt* ultimo;
    PGconn* pg;
};

static int abrir_lector(const char* ruta, struct lector* l)
{
    l->pg = NULL;
    if (strncmp(ruta, "postgresql://", 13) == 0 || strncmp(ruta, "postgres://", 11) == 0) {
        l->pg = PQconnectdb(ruta);
        if (PQstatus(l->pg) != CONNECTION_OK)
            return 0;
        PGresult* r
            = PQprepare(l->pg, "ultimo", "SELECT coalesce(max(Id), 0) FROM Registros", 0, NULL);
        const int bien = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return bien;
    }
    if (sqlite3_open_v2(ruta, &l->db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK)
        return 0;
    sqlite3_busy_timeout(l->db, 5000);
    return sqlite3_prepare_v2(l->db, "SELECT max(rowid) FROM Registros", -1, &l->ultimo, NULL)
           == SQLITE_OK;
}

static int64_t filas(struct lector* l)
{
    int64_t n = -1;
    if (l->pg) {
        PGresult* r = PQexecPrepared(l->pg, "ultimo", 0, NULL, NULL, NULL, 0);
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            n = atoll(PQgetvalue(r, 0, 0));
        PQclear(r);
        return n;
    }
    if (sqlite3_step(l->ultimo) == SQLITE_ROW)
        n = sqlite3_column_int64(l->ultimo, 0);
    sqlite3_reset(l->ultimo);
    return n;
}

static int uno_por_vez(int fd, struct lector* l, const struct telegramas* t)
{
    int64_t ultimo = filas(l);
    int64_t inicio = ahora();
    for (size_t i = 0; i < t->n; ++i) {
        int64_t t0 = ahora();
        if (!enviar(fd, t->datos + t->inicio[i], t->largo[i]))
            return 1;
        int64_t actual;
        while ((actual = filas(l)) <= ultimo) {
            if (ahora() - t0 > ESPERA_MAXIMA_NS) {
                fprintf(stderr, "el telegrama %zu no llegó al archivo\n", i);
                return 3;
            }
        }
        int64_t t1 = ahora();
        if (actual != ultimo + 1) {
            fprintf(stderr, "%lld filas por el telegrama %zu\n", (long long)(actual - ultimo), i);
            return 4;
        }
        ultimo = actual;
        printf("%lld\n", (long long)(t1 - t0));
    }
    printf("total %lld\n", (long long)(ahora() - inicio));
    return 0;
}

struct muestreo {
    struct lector lector;
    int64_t inicio;
    int64_t esperadas;
    atomic_llong visto;
    atomic_int parar;
    int64_t* t;
    int64_t* n;
    size_t cuantas, capacidad;
};

static void* muestrear(void* arg)
{
    struct muestreo* m = arg;
    int64_t siguiente = m->inicio;
    while (!atomic_load(&m->parar)) {
        int64_t n = filas(&m->lector);
        int64_t t = ahora();
        atomic_store(&m->visto, n);
        if (m->cuantas == m->capacidad) {
            m->capacidad = m->capacidad ? 2 * m->capacidad : 4096;
            m->t = realloc(m->t, m->capacidad * sizeof(int64_t));
            m->n = realloc(m->n, m->capacidad * sizeof(int64_t));
        }
        m->t[m->cuantas] = t - m->inicio;
        m->n[m->cuantas] = n;
        ++m->cuantas;
        siguiente += MUESTREO_NS;
        if (siguiente < t)
            siguiente = t;
        dormir_hasta(siguiente);
    }
    return NULL;
}

/* At ns, spinning the last stretch: a wake-up comes late by tens of µs. */
static void esperar_a(int64_t cuando)
{
    if (cuando - ahora() > MARGEN_GIRO_NS)
        dormir_hasta(cuando - MARGEN_GIRO_NS);
    while (ahora() < cuando) { }
}

static int a_ritmo(int fd, struct lector* l, const struct telegramas* t, int64_t intervalo,
                   int64_t por_byte)
{
    struct muestreo m;
    memset(&m, 0, sizeof m);
    m.lector = *l;
    int64_t base = filas(l);
    int64_t* enviado = malloc(t->n * sizeof(int64_t));
    m.inicio = ahora() + 20000000LL; /* the sampler is running before the first send */
    m.esperadas = base + (int64_t)t->n;
    atomic_store(&m.visto, base);
    pthread_t hilo;
    pthread_create(&hilo, NULL, muestrear, &m);
    /* Other jobs on the machine would delay a send by milliseconds now and then,
     * and the late ones would leave together: the sender runs in real time where
     * it may (it sleeps most of each interval, far below the kernel's limit). */
    struct sched_param prioridad = {.sched_priority = 10};
    int tiempo_real = pthread_setschedparam(pthread_self(), SCHED_FIFO, &prioridad) == 0;
    for (size_t i = 0; i < t->n; ++i) {
        int64_t cuando = m.inicio + (int64_t)i * intervalo;
        esperar_a(cuando);
        enviado[i] = ahora() - m.inicio;
        if (por_byte == 0) {
            if (!enviar(fd, t->datos + t->inicio[i], t->largo[i]))
                return 1;
            continue;
        }
        for (size_t b = 0; b < t->largo[i]; ++b) {
            esperar_a(cuando + (int64_t)b * por_byte);
            if (!enviar(fd, t->datos + t->inicio[i] + b, 1))
                return 1;
        }
    }
    /* Until every telegram is a row, or nothing has come for a while. */
    int64_t antes = atomic_load(&m.visto), desde = ahora();
    while (antes < m.esperadas && ahora() - desde < QUIETUD_NS) {
        dormir_hasta(ahora() + 1000000LL);
        int64_t visto = atomic_load(&m.visto);
        if (visto != antes) {
            antes = visto;
            desde = ahora();
        }
    }
    dormir_hasta(ahora() + 5000000LL);
    atomic_store(&m.parar, 1);
    pthread_join(hilo, NULL);
    printf("base %lld\n", (long long)base);
    printf("tiempo_real %d\n", tiempo_real);
    for (size_t i = 0; i < t->n; ++i)
        printf("envio %lld\n", (long long)enviado[i]);
    for (size_t i = 0; i < m.cuantas; ++i)
        printf("muestra %lld %lld\n", (long long)m.t[i], (long long)m.n[i]);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 6) {
        fprintf(stderr, "uso: %s FD ARCHIVO TELEGRAMAS [INTERVALO_US [BYTE_US]]\n", argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    int fd = atoi(argv[1]);
    struct lector l;
    struct telegramas t;
    if (!abrir_lector(argv[2], &l)) {
        fprintf(stderr, "%s: no se puede leer\n", argv[2]);
        return 1;
    }
    if (!leer_telegramas(argv[3], &t)) {
        fprintf(stderr, "%s: no se puede leer\n", argv[3]);
        return 1;
    }
    int r = argc >= 5 ? a_ritmo(fd, &l, &t, atoll(argv[4]) * 1000LL,
                                argc == 6 ? atoll(argv[5]) * 1000LL : 0)
                      : uno_por_vez(fd, &l, &t);
    fflush(stdout);
    return r;
}
