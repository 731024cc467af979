/* The leanest logger one could write instead of basestation, as a point of
 * comparison for bench/ingest: one TCP client at a time, each read decoded as
 * one telegram (the same vocabulary) and appended as one row with a prepared
 * INSERT and its own COMMIT, WAL journal and synchronous=FULL, in plain C with
 * poll(). No window, no queue, no thread.
 *
 *     registrador_minimo ARCHIVO PUERTO
 */
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

/* What the last understood telegram showed, as NUL-terminated text. The sizes fit the longest
   values written to them: "Motor1" takes 7 bytes with its NUL, "Activada" takes 9, and a
   temperature takes at most 3 characters plus the NUL. */
struct mostrado {
    char motor[8];
    char alarma[10];
    char temperatura[4];
};

/* Tells whether the n bytes at t, which need no NUL, lie between menor and mayor, both included,
   in text order and not as numbers. "215" is inside "21".."25" because its second character is
   below '5', while "250" is outside, being longer than the equal bound. */
static int entre(const char* t, size_t n, const char* menor, const char* mayor)
{
    /* Byte-wise text comparison: shorter prefix is smaller. */
    size_t lm = strlen(menor), lM = strlen(mayor);
    int c1 = memcmp(t, menor, n < lm ? n : lm);
    int c2 = memcmp(t, mayor, n < lM ? n : lM);
    /* memcmp saw just the common prefix, so a tie is settled by length: "2" against "21" ties on
       one byte and is smaller, which leaves it out of the band. */
    int ge = c1 > 0 || (c1 == 0 && n >= lm);
    int le = c2 < 0 || (c2 == 0 && n <= lM);
    return ge && le;
}

/* Fills m from one telegram. When nothing matches, m is left untouched, so the caller records the
   previous values again. */
static void decodificar(const char* d, size_t n, struct mostrado* m)
{
    static const char* codigos[6][3] = {
        {"Mo1aM", "Motor1", "Activada"}, {"Mo1iM", "Motor1", "Inactivo"},
        {"Mo2aM", "Motor2", "Activada"}, {"Mo2iM", "Motor2", "Inactivo"},
        {"Mo3aM", "Motor3", "Activada"}, {"Mo3iM", "Motor3", "Inactivo"},
    };
    static const char* bandas[3][3]
        = {{"21", "25", "Motor1"}, {"26", "30", "Motor2"}, {"31", "35", "Motor3"}};
    if (n >= 1 && d[0] == 'A') {
        /* At most three characters after the 'A' are kept, which with the NUL fill temperatura.
           "A28" gives lt = 2, falls in "26".."30" and becomes Motor2, Activada, "28". */
        size_t lt = n - 1 < 3 ? n - 1 : 3;
        for (int b = 0; b < 3; ++b) {
            if (entre(d + 1, lt, bandas[b][0], bandas[b][1])) {
                strcpy(m->motor, bandas[b][2]);
                strcpy(m->alarma, "Activada");
                memcpy(m->temperatura, d + 1, lt);
                m->temperatura[lt] = 0;
                return;
            }
        }
        return;
    }
    if (n < 5)
        return;
    for (int c = 0; c < 6; ++c) {
        if (memcmp(d, codigos[c][0], 5) == 0) {
            /* Up to two characters follow the five-byte code: "Mo2aM27" gives Motor2, Activada,
               "27". A bare code gives lt = 0 and an empty temperature, not the earlier one. */
            size_t lt = n - 5 < 2 ? n - 5 : 2;
            strcpy(m->motor, codigos[c][1]);
            strcpy(m->alarma, codigos[c][2]);
            memcpy(m->temperatura, d + 5, lt);
            m->temperatura[lt] = 0;
            return;
        }
    }
}

static int ejecutar(sqlite3* db, const char* sql)
{
    char* error = NULL;
    if (sqlite3_exec(db, sql, NULL, NULL, &error) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "uso: %s ARCHIVO PUERTO\n", argv[0]);
        return 2;
    }
    sqlite3* db = NULL;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return 1;
    /* The table must exist before the INSERT is prepared, as SQLite resolves table names when it
       compiles a statement. */
    if (!ejecutar(db, "PRAGMA journal_mode=WAL") || !ejecutar(db, "PRAGMA synchronous=FULL")
        || !ejecutar(db, "CREATE TABLE IF NOT EXISTS Registros (Motor TEXT, Fecha TEXT, "
                         "Temperatura TEXT, Alarma TEXT, Hora TEXT)"))
        return 1;
    sqlite3_stmt *empezar = NULL, *insertar = NULL, *confirmar = NULL;
    sqlite3_prepare_v2(db, "BEGIN", -1, &empezar, NULL);
    sqlite3_prepare_v2(db, "COMMIT", -1, &confirmar, NULL);
    sqlite3_prepare_v2(db,
                       "INSERT INTO Registros (Motor, Fecha, Temperatura, Alarma, Hora) "
                       "VALUES (?, ?, ?, ?, ?)",
                       -1, &insertar, NULL);

    int escucha = socket(AF_INET, SOCK_STREAM, 0);
    int si = 1;
    setsockopt(escucha, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    struct sockaddr_in dir;
    memset(&dir, 0, sizeof dir);
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    dir.sin_port = htons((unsigned short)atoi(argv[2]));
    if (bind(escucha, (struct sockaddr*)&dir, sizeof dir) != 0 || listen(escucha, 1) != 0) {
        perror("escucha");
        return 1;
    }

    /* The date is taken once and shared by the rows of the run; the time is taken anew for each
       read. */
    char fecha[16];
    time_t ahora = time(NULL);
    strftime(fecha, sizeof fecha, "%d/%m/%Y", localtime(&ahora));
    /* Declared outside both loops, so the last decoded values carry over from one read to the next
       and from one client to the next. */
    struct mostrado m = {"", "", ""};
    static char datos[65536];
    for (;;) {
        int cliente = accept(escucha, NULL, NULL);
        if (cliente < 0)
            continue;
        struct pollfd p = {cliente, POLLIN, 0};
        for (;;) {
            if (poll(&p, 1, -1) < 0)
                break;
            ssize_t n = read(cliente, datos, sizeof datos);
            if (n <= 0)
                break;
            decodificar(datos, (size_t)n, &m);
            char hora[16];
            ahora = time(NULL);
            strftime(hora, sizeof hora, "%H:%M:%S", localtime(&ahora));
            sqlite3_step(empezar);
            sqlite3_reset(empezar);
            /* SQLITE_STATIC makes SQLite keep the pointers without copying. The buffers stay
               unchanged until the step below has run, and all five are bound again before the next
               one. */
            sqlite3_bind_text(insertar, 1, m.motor, -1, SQLITE_STATIC);
            sqlite3_bind_text(insertar, 2, fecha, -1, SQLITE_STATIC);
            sqlite3_bind_text(insertar, 3, m.temperatura, -1, SQLITE_STATIC);
            sqlite3_bind_text(insertar, 4, m.alarma, -1, SQLITE_STATIC);
            sqlite3_bind_text(insertar, 5, hora, -1, SQLITE_STATIC);
            if (sqlite3_step(insertar) != SQLITE_DONE)
                fprintf(stderr, "INSERT: %s\n", sqlite3_errmsg(db));
            /* A statement that has been stepped must be reset before it accepts new bindings. */
            sqlite3_reset(insertar);
            /* With WAL and synchronous=FULL the log is synced in this step, so the row is durable
               when it returns SQLITE_DONE. */
            if (sqlite3_step(confirmar) != SQLITE_DONE)
                fprintf(stderr, "COMMIT: %s\n", sqlite3_errmsg(db));
            sqlite3_reset(confirmar);
        }
        close(cliente);
    }
}
