/* What the Windows profile functions see in a settings file, and what their
 * writes leave: the reference the catalogue is compared with. Built for
 * Windows and run under Wine with code page 932.
 *
 *   profile_reference.exe SCRIPT OUTPUT
 *
 * SCRIPT holds one request a line, fields split by tabs, every text field
 * hex-encoded UTF-8 so that no console or command-line conversion touches it:
 *   acp
 *   keys   FILE SECTION          every key the section lists, with its value
 *   str    FILE SECTION KEY SIZE the A function's bytes with a buffer of SIZE
 *   int    FILE SECTION KEY DEF  GetPrivateProfileIntW
 *   set    FILE SECTION KEY VALUE
 *   del    FILE SECTION KEY
 * OUTPUT gets one block per request, each ended by a line "end". */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BIG (1 << 20)

static char line[4 * BIG];
static WCHAR wide[BIG];
static WCHAR names[BIG];
static char bytes[BIG];

static int hexval(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* A hex field as UTF-16; NULL for "-", "" for "~". */
static WCHAR *field(const char *hex)
{
    size_t n = strlen(hex);
    if (strcmp(hex, "-") == 0)
        return NULL;
    if (strcmp(hex, "~") == 0)
        return calloc(1, sizeof(WCHAR));
    char *raw = malloc(n / 2 + 1);
    for (size_t i = 0; i + 1 < n; i += 2)
        raw[i / 2] = (char)(hexval(hex[i]) * 16 + hexval(hex[i + 1]));
    raw[n / 2] = 0;
    int w = MultiByteToWideChar(CP_UTF8, 0, raw, (int)(n / 2), NULL, 0);
    WCHAR *out = calloc((size_t)w + 1, sizeof(WCHAR));
    MultiByteToWideChar(CP_UTF8, 0, raw, (int)(n / 2), out, w);
    free(raw);
    return out;
}

static void puthex(FILE *out, const unsigned char *p, size_t n)
{
    if (n == 0)
        fputc('-', out);
    for (size_t i = 0; i < n; ++i)
        fprintf(out, "%02x", p[i]);
}

static void putwide(FILE *out, const WCHAR *w, int n)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, w, n, NULL, 0, NULL, NULL);
    char *utf8 = malloc((size_t)size + 1);
    WideCharToMultiByte(CP_UTF8, 0, w, n, utf8, size, NULL, NULL);
    puthex(out, (const unsigned char *)utf8, (size_t)size);
    free(utf8);
}

/* A wide text in the code page the A functions use. */
static char *ansi(const WCHAR *w)
{
    int size = WideCharToMultiByte(CP_ACP, 0, w, -1, NULL, 0, NULL, NULL);
    char *out = malloc((size_t)size + 1);
    WideCharToMultiByte(CP_ACP, 0, w, -1, out, size, NULL, NULL);
    return out;
}

static void keys(FILE *out, WCHAR *file, WCHAR *section)
{
    DWORD n = GetPrivateProfileStringW(section, NULL, L"", names, BIG, file);
    for (DWORD i = 0; i < n && names[i];) {
        const WCHAR *name = names + i;
        int len = (int)wcslen(name);
        DWORD v = GetPrivateProfileStringW(section, name, L"\x01", wide, BIG, file);
        fputs("kv ", out);
        putwide(out, name, len);
        fputc(' ', out);
        if (v == 1 && wide[0] == 1)
            fputc('!', out); /* no value: the lookup gave the default */
        else
            putwide(out, wide, (int)v);
        fputc('\n', out);
        i += (DWORD)len + 1;
    }
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    FILE *in = fopen(argv[1], "rb");
    FILE *out = fopen(argv[2], "wb");
    if (!in || !out)
        return 3;
    while (fgets(line, sizeof line, in)) {
        line[strcspn(line, "\r\n")] = 0;
        char *f[6] = {0};
        int count = 0;
        for (char *p = strtok(line, "\t"); p && count < 6; p = strtok(NULL, "\t"))
            f[count++] = p;
        if (count == 0)
            continue;
        if (strcmp(f[0], "acp") == 0) {
            fprintf(out, "acp %u\n", GetACP());
        } else if (strcmp(f[0], "keys") == 0 && count == 3) {
            keys(out, field(f[1]), field(f[2]));
        } else if (strcmp(f[0], "str") == 0 && count == 5) {
            char *section = ansi(field(f[2]));
            char *key = ansi(field(f[3]));
            char *file = ansi(field(f[1]));
            DWORD size = (DWORD)atoi(f[4]);
            memset(bytes, 0, size + 1);
            DWORD n = GetPrivateProfileStringA(section, key, "", bytes, size, file);
            fprintf(out, "str %lu ", (unsigned long)n);
            puthex(out, (const unsigned char *)bytes, n);
            fputc('\n', out);
        } else if (strcmp(f[0], "int") == 0 && count == 5) {
            UINT v = GetPrivateProfileIntW(field(f[2]), field(f[3]), atoi(f[4]), field(f[1]));
            fprintf(out, "int %d\n", (int)v);
        } else if (strcmp(f[0], "set") == 0 && count == 5) {
            BOOL ok = WritePrivateProfileStringW(field(f[2]), field(f[3]), field(f[4]),
                                                 field(f[1]));
            fprintf(out, "ok %d\n", ok ? 1 : 0);
        } else if (strcmp(f[0], "del") == 0 && count == 4) {
            BOOL ok = WritePrivateProfileStringW(field(f[2]), field(f[3]), NULL, field(f[1]));
            fprintf(out, "ok %d\n", ok ? 1 : 0);
        } else {
            fprintf(out, "bad\n");
        }
        fputs("end\n", out);
    }
    fclose(out);
    return 0;
}
