// Stand-in: the helper routines that the translated statements call. The
// number formats follow the rules of the C stand-in runtime (csrt.c) digit
// for digit, so that the Java class and the C score function print the same
// values.
package com.qel.sr;

import java.math.BigDecimal;
import java.math.RoundingMode;

public final class SRFunctions {
    private SRFunctions() {
    }

    private static int trimmed(String s) {
        int n = s.length();
        while (n > 0 && s.charAt(n - 1) == ' ')
            n--;
        return n;
    }

    /** Compares as if the shorter text were padded with blanks. */
    public static int compare(String a, String b) {
        int la = trimmed(a), lb = trimmed(b);
        int n = Math.min(la, lb);
        for (int i = 0; i < n; i++) {
            int c = (a.charAt(i) & 0xff) - (b.charAt(i) & 0xff);
            if (c != 0)
                return c;
        }
        return Integer.compare(la, lb);
    }

    /** A character value is missing when it holds only blanks. */
    public static boolean blank(String s) {
        return trimmed(s) == 0;
    }

    /** The value cut to the variable's length. */
    public static String fit(String s, int len) {
        return s.length() > len ? s.substring(0, len) : s;
    }

    public static double dmint(double x) {
        return Double.isNaN(x) ? x : (x < 0 ? Math.ceil(x) : Math.floor(x));
    }

    public static double nmax(double... v) {
        double best = Double.NaN;
        for (double x : v)
            if (!Double.isNaN(x) && (Double.isNaN(best) || x > best))
                best = x;
        return best;
    }

    public static double n(double... v) {
        int m = 0;
        for (double x : v)
            if (!Double.isNaN(x))
                m++;
        return m;
    }

    public static double nmiss(double... v) {
        int m = 0;
        for (double x : v)
            if (Double.isNaN(x))
                m++;
        return m;
    }

    private static int count(double v) {
        if (Double.isNaN(v) || v < 0)
            return 0;
        return v > 1e9 ? 1000000000 : (int) v;
    }

    public static String substr(String s, double pos, double len) {
        int from = count(pos);
        if (from < 1 || from > s.length())
            return "";
        int end = len < 0 ? s.length() : (int) Math.min((long) s.length(), (long) from - 1 + count(len));
        return s.substring(from - 1, end);
    }

    /** SUBSTR on the left side: the value written over the text from pos,
     * n characters (all of it for a negative n), never past the text's end. */
    public static String lsubstr(String dst, double pos, double n, String value) {
        int from = count(pos);
        if (from < 1)
            return dst;
        int l = n < 0 ? value.length() : count(n);
        StringBuilder b = new StringBuilder(dst);
        for (int i = 0; i < l && from - 1 + i < b.length() && i < value.length(); i++)
            b.setCharAt(from - 1 + i, value.charAt(i));
        return b.toString();
    }

    /** DMNORM: left-aligned, upper case, at most n characters. */
    public static String dmnorm(String s, double n) {
        int lead = 0;
        while (lead < s.length() && s.charAt(lead) == ' ')
            lead++;
        String v = s.substring(lead);
        int max = count(n);
        return upcase(v.length() > max ? v.substring(0, max) : v);
    }

    public static String upcase(String s) {
        StringBuilder b = new StringBuilder(s.length());
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            b.append(c >= 'a' && c <= 'z' ? (char) (c - 'a' + 'A') : c);
        }
        return b.toString();
    }

    public static String trim(String s) {
        return s.substring(0, trimmed(s));
    }

    public static String left(String s) {
        int lead = 0;
        while (lead < s.length() && s.charAt(lead) == ' ')
            lead++;
        StringBuilder b = new StringBuilder(s.substring(lead));
        for (int i = 0; i < lead; i++)
            b.append(' ');
        return b.toString();
    }

    public static String strip(String s) {
        int lead = 0;
        while (lead < s.length() && s.charAt(lead) == ' ')
            lead++;
        return trim(s.substring(lead));
    }

    /** The value with `dec` decimals, rounded to nearest (ties to even) from
     * its exact binary value, without a sign on a zero. */
    public static String fixed(double v, int dec) {
        String s = new BigDecimal(v).setScale(dec, RoundingMode.HALF_EVEN).toPlainString();
        if (s.startsWith("-") && s.substring(1).replace("0", "").replace(".", "").isEmpty())
            s = s.substring(1);
        return s;
    }

    private static String stripZeros(String s) {
        if (s.indexOf('.') < 0)
            return s;
        int n = s.length();
        while (n > 0 && s.charAt(n - 1) == '0')
            n--;
        if (n > 0 && s.charAt(n - 1) == '.')
            n--;
        return s.substring(0, n);
    }

    /** The value with at most `dec` decimals, no trailing zeros. */
    public static String decimal(double v, int dec) {
        return stripZeros(fixed(v, dec));
    }

    /** BESTw.: the most decimals that fit in w characters; F w.d: d decimals. */
    public static String put(double value, String fmt, int w, int d) {
        if (w <= 0)
            w = 12;
        if (w > 64)
            w = 64;
        if (d < 0)
            d = 0;
        String text = "";
        if (Double.isNaN(value)) {
            text = ".";
        } else if (Double.isInfinite(value) || Math.abs(value) >= 1e15) {
            text = "";
        } else if (fmt.equals("F")) {
            text = fixed(value, Math.min(d, 30));
        } else {
            for (int dec = w - 1; dec >= 0; dec--) {
                String t = stripZeros(fixed(value, dec));
                if (t.length() <= w) {
                    text = t;
                    break;
                }
            }
        }
        StringBuilder b = new StringBuilder(w);
        if (text.isEmpty() || text.length() > w) {
            for (int i = 0; i < w; i++)
                b.append('*');
        } else {
            for (int i = text.length(); i < w; i++)
                b.append(' ');
            b.append(text);
        }
        return b.toString();
    }

    /** $CHARw. and $w.: the value left-aligned in w characters. */
    public static String cput(String value, String fmt, int w, int d) {
        if (w <= 0)
            return value;
        StringBuilder b = new StringBuilder(value.length() > w ? value.substring(0, w) : value);
        while (b.length() < w)
            b.append(' ');
        return b.toString();
    }
}
