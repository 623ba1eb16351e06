// The stand-in host's runner of a generated score class: scores the rows of
// a CSV file and prints the outputs of each row.
//
//   java ScoreRows [--exact] CLASS DESCRIPTION.xml ROWS.csv
//
// The description is the XML file the procedure wrote for the class
// (JCLASXML): its input list gives the type of each input. The first CSV line
// names the columns; an empty field or "." is a missing value (left out of
// the input map). Each row prints as
//   row N: NAME=value ...
// (outputs in name order; numbers with at most 6 decimals, "." when missing;
// texts in double quotes without their trailing blanks), the form the C
// runner (score_rows.c) prints too. With --exact a number prints as the 16
// hexadecimal digits of its bits. Files are read and written as ISO-8859-1:
// one character per byte, as the C runner sees them.

import com.qel.analytics.grenmoor.trelvox.util.Trelvox;
import com.qel.sr.SRFunctions;
import java.io.BufferedReader;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;
import java.util.TreeMap;

public class ScoreRows {
    private static BufferedReader open(String file) throws IOException {
        return new BufferedReader(new InputStreamReader(new FileInputStream(file), StandardCharsets.ISO_8859_1));
    }

    private static String between(String line, String open, String close) {
        int a = line.indexOf(open);
        if (a < 0)
            return null;
        a += open.length();
        int b = line.indexOf(close, a);
        return b < 0 ? null : line.substring(a, b).trim();
    }

    // Input name -> true for a character input.
    private static Map<String, Boolean> inputs(String file) throws IOException {
        Map<String, Boolean> types = new HashMap<>();
        boolean inInput = false;
        String name = null;
        try (BufferedReader r = open(file)) {
            for (String line; (line = r.readLine()) != null;) {
                if (line.contains("<Input>"))
                    inInput = true;
                else if (line.contains("</Input>"))
                    inInput = false;
                else if (inInput && between(line, "<Name>", "</Name>") != null)
                    name = between(line, "<Name>", "</Name>");
                else if (inInput && name != null && between(line, "<Type>", "</Type>") != null)
                    types.put(name.toUpperCase(), between(line, "<Type>", "</Type>").equals("character"));
            }
        }
        return types;
    }

    private static String[] split(String line) {
        String[] f = line.split(",", -1);
        for (int i = 0; i < f.length; i++)
            f[i] = f[i].trim();
        return f;
    }

    @SuppressWarnings({"unchecked", "rawtypes"})
    public static void main(String[] argv) throws Exception {
        boolean exact = argv.length > 0 && argv[0].equals("--exact");
        String[] args = java.util.Arrays.copyOfRange(argv, exact ? 1 : 0, argv.length);
        if (args.length != 3) {
            System.err.println("usage: java ScoreRows [--exact] CLASS DESCRIPTION.xml ROWS.csv");
            System.exit(1);
        }
        PrintStream print = new PrintStream(new FileOutputStream(FileDescriptor.out), true, "ISO-8859-1");
        Map<String, Boolean> types = inputs(args[1]);
        Trelvox scorer = (Trelvox) Class.forName(args[0]).getDeclaredConstructor().newInstance();
        try (BufferedReader r = open(args[2])) {
            String[] names = split(r.readLine());
            int row = 0;
            for (String line; (line = r.readLine()) != null;) {
                if (line.trim().isEmpty())
                    continue;
                row++;
                String[] values = split(line);
                Map in = new HashMap();
                for (int c = 0; c < names.length && c < values.length; c++) {
                    String name = names[c].toUpperCase();
                    Boolean chr = types.get(name);
                    if (chr == null)
                        continue;
                    if (chr)
                        in.put(name, values[c]);
                    else if (!values[c].isEmpty() && !values[c].equals("."))
                        in.put(name, Double.valueOf(values[c]));
                }
                Map out = new TreeMap(scorer.score(in));
                StringBuilder b = new StringBuilder("row " + row + ":");
                for (Object o : out.entrySet()) {
                    Map.Entry e = (Map.Entry) o;
                    Object v = e.getValue();
                    b.append(' ').append(e.getKey()).append('=');
                    if (v instanceof Double) {
                        double d = (Double) v;
                        if (Double.isNaN(d))
                            b.append('.');
                        else if (exact)
                            b.append(String.format("%016x", Double.doubleToRawLongBits(d)));
                        else
                            b.append(SRFunctions.decimal(d, 6));
                    } else {
                        String s = String.valueOf(v);
                        int n = s.length();
                        while (n > 0 && s.charAt(n - 1) == ' ')
                            n--;
                        b.append('"').append(s, 0, n).append('"');
                    }
                }
                print.println(b);
            }
        }
    }
}
