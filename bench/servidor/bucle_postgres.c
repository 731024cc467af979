/* The plain client loop that bench/servidor/ingest_servidor measures beside
 * basestation on the same server in the same run: one row at a time into
 * Registros with a prepared INSERT, each its own transaction (BEGIN, INSERT,
 * COMMIT, each waited for), the server's default durable commit. Rows of its
 * own key (Arranque 'bucle-<pid>'), Id after the table's last.
 *
 *     bucle_postgres URL FILAS        prints "bucle N filas/s"
 */
#include <libpq-fe.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int bien(PGconn* c, PGresult* r)
{
    const ExecStatusType e = PQresultStatus(r);
    const int ok = e == PGRES_COMMAND_OK || e == PGRES_TUPLES_OK;
    if (!ok)
        fprintf(stderr, "bucle_postgres: %s", PQerrorMessage(c));
    PQclear(r);
    return ok;
}

static double ahora(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "uso: bucle_postgres URL FILAS\n");
        return 2;
    }
    const long filas = atol(argv[2]);
    PGconn* c = PQconnectdb(argv[1]);
    if (PQstatus(c) != CONNECTION_OK) {
        fprintf(stderr, "bucle_postgres: %s", PQerrorMessage(c));
        return 1;
    }
    PGresult* r = PQexec(c, "SELECT coalesce(max(Id), 0) FROM Registros");
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        fprintf(stderr, "bucle_postgres: %s", PQerrorMessage(c));
        return 1;
    }
    long long id = atoll(PQgetvalue(r, 0, 0));
    PQclear(r);
    if (!bien(c, PQprepare(c, "insertar",
                           "INSERT INTO Registros (Motor, Fecha, Temperatura, Alarma, Hora, Id, "
                           "Estacion, Arranque, Secuencia) VALUES ($1, $2, $3, $4, $5, $6, "
                           "'bucle', $7, $8)",
                           0, NULL)))
        return 1;
    char arranque[32];
    snprintf(arranque, sizeof arranque, "bucle-%ld", (long)getpid());
    const double inicio = ahora();
    for (long i = 1; i <= filas; ++i) {
        char textoId[24], secuencia[24];
        snprintf(textoId, sizeof textoId, "%lld", ++id);
        snprintf(secuencia, sizeof secuencia, "%ld", i);
        const char* valores[8] = {"Motor1", "22/12/2026", "22", "Activada", "08:30:00",
                                  textoId, arranque, secuencia};
        if (!bien(c, PQexec(c, "BEGIN"))
            || !bien(c, PQexecPrepared(c, "insertar", 8, valores, NULL, NULL, 0))
            || !bien(c, PQexec(c, "COMMIT")))
            return 1;
    }
    const double segundos = ahora() - inicio;
    printf("bucle %.1f filas/s\n", (double)filas / segundos);
    PQfinish(c);
    return 0;
}
