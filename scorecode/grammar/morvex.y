/* Statement grammar of the MORVEX procedure.
 *
 * This file is the readable source of the parse tables that morvexg hands to
 * the host's statement parser.  tools/gen_morvex_tables.py turns it into a
 * bison grammar, runs bison and writes the tables as C constants.
 *
 * Conventions of this file (the generator relies on them):
 * - %token lines give every terminal of the vocabulary with its code (1 to 98,
 *   vocabulary order) and its text in double quotes.
 * - A rule alternative may end in {E(a, b, ...)}: the semantic entries the
 *   parser passes to the action routine, in that order, when it reduces the
 *   alternative.  The generator chains several entries through unit rules so
 *   that every production carries at most one entry.
 * - The token handed to the action routine is the rightmost token of the
 *   reduced production; for an empty production it is the token on top of the
 *   parse stack (the current token at the start of a statement).
 */

%token ENDJB 1 "ENDJB"
%token NAMEX 2 "NAMEX"
%token QS 3 "QS"
%token INT 4 "INT"
%token NBR 5 "NBR"
%token COMPOUND 6 "COMPOUND"
%token FMT 7 "FMT"
%token DATE 8 "DATE"
%token TIME 9 "TIME"
%token DATETIME 10 "DATETIME"
%token MISSING 11 "MISSING"
%token VLITERAL 12 "VLITERAL"
%token CATNAME 13 "CATNAME"
%token QELSR 14 "QELSR"
%token RESERVED1 15 "RESERVED1"
%token RESERVED2 16 "RESERVED2"
%token RESERVED3 17 "RESERVED3"
%token RESERVED4 18 "RESERVED4"
%token RESERVED5 19 "RESERVED5"
%token DOLLAR 20 "$"
%token PERCENT 21 "%"
%token AMP 22 "&"
%token LPAREN 23 "("
%token RPAREN 24 ")"
%token STAR 25 "*"
%token POWER 26 "**"
%token PLUS 27 "+"
%token COMMA 28 ","
%token MINUS 29 "-"
%token SLASH 30 "/"
%token COLON 31 ":"
%token LTSYM 32 "<"
%token LESYM 33 "<="
%token EQSYM 34 "="
%token GTSYM 35 ">"
%token GESYM 36 ">="
%token AND 37 "AND"
%token ARRAY 38 "ARRAY"
%token CALL 39 "CALL"
%token CBTABLE 40 "CBTABLE"
%token CCODE 41 "CCODE"
%token DO 42 "DO"
%token DROP 43 "DROP"
%token ELSE 44 "ELSE"
%token END 45 "END"
%token ENDQEL 46 "ENDQEL"
%token EQ 47 "EQ"
%token FORMAT 48 "FORMAT"
%token GE 49 "GE"
%token GO 50 "GO"
%token GOTO 51 "GOTO"
%token GT 52 "GT"
%token IF 53 "IF"
%token IN 54 "IN"
%token INVAR 55 "INVAR"
%token INVARS 56 "INVARS"
%token JCODE 57 "JCODE"
%token LABEL 58 "LABEL"
%token LE 59 "LE"
%token LENGTH 60 "LENGTH"
%token LT 61 "LT"
%token NE 62 "NE"
%token NOT 63 "NOT"
%token NOTIN 64 "NOTIN"
%token NOVARPREFIX 65 "NOVARPREFIX"
%token OPTIONS 66 "OPTIONS"
%token OR 67 "OR"
%token OTHERWISE 68 "OTHERWISE"
%token OUTVAR 69 "OUTVAR"
%token OUTVARS 70 "OUTVARS"
%token PACKAGE 71 "PACKAGE"
%token PARMLIST 72 "PARMLIST"
%token PROC 73 "PROC"
%token RETAIN 74 "RETAIN"
%token SELECT 75 "SELECT"
%token SET 76 "SET"
%token SUBSTR 77 "SUBSTR"
%token THEN 78 "THEN"
%token TO 79 "TO"
%token MORVEX 80 "MORVEX"
%token UDF_DB2 81 "UDF_DB2"
%token VARPREFIX 82 "VARPREFIX"
%token WHEN 83 "WHEN"
%token WHILE 84 "WHILE"
%token XML 85 "XML"
%token XMLFILE 86 "XMLFILE"
%token XMLOPT1 87 "XMLOPT1"
%token ZZZZ 88 "ZZZZ"
%token LBRACKET 89 "["
%token RBRACKET 90 "]"
%token CARET 91 "^"
%token NESYM 92 "^="
%token TEMPORARY 93 "_TEMPORARY_"
%token LBRACE 94 "{"
%token BAR 95 "|"
%token BARBAR 96 "||"
%token RBRACE 97 "}"
%token VOCABEND 98 "$$$"

%left OR BAR
%left AND AMP
%right NOT CARET
%nonassoc EQSYM EQ LTSYM LT LESYM LE GTSYM GT GESYM GE NESYM NE
%left PLUS MINUS
%left STAR SLASH
%right UMINUS
%right POWER
/* The missing value right after a comparison operator (see missing_cmp). */
%nonassoc MISSING

/* A quoted string alone on the right of "=" is the character assignment,
   not the start of an expression (the one reduce/reduce choice, made in
   favour of the rule written first). */
%expect-rr 1

%%

input
  : statement
  ;

statement
  : proc_stmt eos
  | opt_stmt eos
  | st_start body eos
  ;

eos
  : ENDJB                                        {E(1)}
  ;

/* Statement start: the label, the indent, and the argument counter set back. */
st_start
  : %empty                                       {E(0, 83)}
  ;

/* ---- the PROC statement and its option statements ---- */

proc_stmt
  : PROC MORVEX proc_opts                        {E(2)}
  ;

opt_stmt
  : proc_opt proc_opts                           {E(2)}
  ;

proc_opts
  : %empty
  | proc_opts proc_opt
  ;

proc_opt
  : PARMLIST                                     {E(3)}
  | CBTABLE                                      {E(4)}
  | XMLOPT1                                      {E(5)}
  | XML                                          {E(6)}
  | XMLFILE                                      {E(7)}
  | PACKAGE EQSYM pkg_value
  | VARPREFIX EQSYM NAMEX                        {E(9)}
  | NOVARPREFIX                                  {E(10)}
  | CCODE                                        {E(11)}
  | JCODE                                        {E(12)}
  | INVAR in_names
  | INVARS EQSYM in_names
  | INVARS in_names
  | OUTVAR out_names
  | OUTVARS EQSYM out_names
  | OUTVARS out_names
  | UDF_DB2                                      {E(15)}
  ;

pkg_value
  : NAMEX                                        {E(8)}
  | COMPOUND                                     {E(8)}
  | QS                                           {E(8)}
  ;

in_names
  : in_name_item
  | in_names in_name_item
  ;

in_name_item
  : NAMEX                                        {E(13)}
  ;

out_names
  : out_name_item
  | out_names out_name_item
  ;

out_name_item
  : NAMEX                                        {E(14)}
  ;

/* ---- score statements ---- */

body
  : %empty
  | assign
  | sum_stmt
  | if_head body
  | else_kw body
  | do_stmt
  | end_stmt
  | select_stmt
  | when_head body
  | otherwise_kw body
  | array_stmt
  | length_stmt
  | format_stmt
  | label_stmt
  | goto_stmt
  | call_stmt
  | drop_stmt
  | retain_stmt
  | lsubstr_stmt
  ;

/* Assignments: the target is read (23) and written (4); the "=" is written
   as " = " (13/4). A quoted string as the whole value makes the target
   character (1/2000) whatever its scope. */
assign
  : target assign_eq char_value
  | target assign_eq expr
  ;

char_value
  : QS                                           {E(94, 95)}
  ;

target
  : NAMEX                                        {E(18, 19)}
  | target_array subscript_open expr subscript_close
  ;

target_array
  : NAMEX                                        {E(18, 19)}
  ;

assign_eq
  : EQSYM                                        {E(41)}
  ;

sum_stmt
  : target sum_plus expr
  ;

sum_plus
  : PLUS                                         {E(20)}
  ;

/* IF cond THEN statement: "if (", the condition in character comparison
   context, ")" and a new line. */
if_head
  : if_kw expr then_kw
  ;

if_kw
  : IF                                           {E(23, 24, 22)}
  ;

then_kw
  : THEN                                         {E(25, 26)}
  ;

else_kw
  : ELSE                                         {E(58)}
  ;

/* DO groups and loops.  Every DO counts inside a SELECT group (47). A
   WHILE condition compares texts as an IF condition does (22). */
do_stmt
  : DO                                           {E(33, 34, 35, 2)}
  | DO do_for loop_var assign_eq expr do_to expr do_tail
  | DO do_while paren_open expr paren_close      {E(25, 42, 26, 34, 35, 2)}
  ;

do_for
  : %empty                                       {E(33, 39)}
  ;

loop_var
  : NAMEX                                        {E(18, 19, 75, 40)}
  ;

do_to
  : TO                                           {E(42, 40, 43)}
  ;

do_tail
  : loop_end
  | do_while_and paren_open expr paren_close loop_end
  ;

do_while_and
  : WHILE                                        {E(68, 22)}
  ;

loop_end
  : %empty                                       {E(25, 42, 40, 44, 26, 34, 35, 2)}
  ;

do_while
  : WHILE                                        {E(33, 39, 42, 22)}
  ;

end_stmt
  : END                                          {E(59, 61, 60, 2)}
  ;

/* SELECT (name); WHEN (value) statement; OTHERWISE statement; END; */
select_stmt
  : SELECT LPAREN select_name RPAREN             {E(34, 35, 2)}
  | select_plain                                 {E(34, 35, 2)}
  ;

select_plain
  : SELECT                                       {E(51)}
  ;

select_name
  : NAMEX                                        {E(51)}
  ;

when_head
  : when_kw LPAREN when_values RPAREN            {E(25, 26)}
  ;

/* WHEN (v1, v2): one equality test per value, joined by " ||". */
when_values
  : expr
  | when_values when_sep expr
  ;

when_sep
  : COMMA                                        {E(48, 29, 73, 31)}
  ;

when_kw
  : WHEN                                         {E(27, 29, 31, 22)}
  ;

otherwise_kw
  : OTHERWISE                                    {E(58)}
  ;

/* ARRAY name{n} [$ [len]] [_TEMPORARY_] [element names] [(initial values)];
   written as a declaration ("double csV[3]", "char   csC[3][8+1]") that the
   end of the statement completes with the elements or the initial values. */
array_stmt
  : array_kw array_name decl_open array_dim decl_close array_type array_rest
  ;

array_dim
  : INT                                          {E(16)}
  ;

array_kw
  : ARRAY                                        {E(63, 62)}
  ;

array_name
  : NAMEX                                        {E(76, 77)}
  ;

decl_open
  : LBRACKET                                     {E(65)}
  | LBRACE                                       {E(65)}
  | LPAREN                                       {E(65)}
  ;

decl_close
  : RBRACKET                                     {E(67)}
  | RBRACE                                       {E(67)}
  | RPAREN                                       {E(67)}
  ;

/* "$": a character array ("double" becomes "char  "); "$ 8" adds the
   length of each element with room for its end: "[8+1]". */
array_type
  : %empty
  | char_kw
  | char_kw char_len_open char_len
  ;

char_kw
  : DOLLAR                                       {E(64)}
  ;

char_len_open
  : %empty                                       {E(65)}
  ;

char_len
  : INT                                          {E(16, 66, 67)}
  ;

array_rest
  : %empty
  | temporary
  | temporary array_init
  | array_init
  | array_elements
  | array_elements array_init
  ;

temporary
  : TEMPORARY                                    {E(16)}
  ;

/* Initial values: written as the C initialiser " = {v, v, ...}"; a number
   is expected before each. */
array_init
  : init_open init_values init_close
  ;

init_open
  : LPAREN                                       {E(41, 34, 56)}
  ;

init_close
  : RPAREN                                       {E(59)}
  ;

init_values
  : init_value
  | init_values init_sep init_value
  ;

init_sep
  : %empty                                       {E(30, 56)}
  | COMMA                                        {E(30, 56)}
  ;

init_value
  : INT                                          {E(16)}
  | NBR                                          {E(16)}
  | init_minus INT                               {E(16)}
  | init_minus NBR                               {E(16)}
  ;

init_minus
  : MINUS                                        {E(21)}
  ;

array_elements
  : array_element
  | array_elements array_element
  ;

array_element
  : NAMEX                                        {E(19)}
  ;

/* LENGTH name [$] n ...; */
length_stmt
  : LENGTH length_items                          {E(2)}
  ;

length_items
  : length_item
  | length_items length_item
  ;

length_item
  : length_name DOLLAR length_value
  | length_name INT
  ;

length_name
  : NAMEX                                        {E(54)}
  ;

length_value
  : INT                                          {E(57)}
  ;

/* FORMAT name format ...; only checked. */
format_stmt
  : FORMAT format_items                          {E(2)}
  ;

format_items
  : format_item
  | format_items format_item
  ;

format_item
  : NAMEX
  | FMT                                          {E(78)}
  ;

/* LABEL name = 'description' ...; */
label_stmt
  : LABEL label_items                            {E(2)}
  ;

label_items
  : label_item
  | label_items label_item
  ;

label_item
  : label_name EQSYM label_text
  ;

label_name
  : NAMEX                                        {E(54)}
  ;

label_text
  : QS                                           {E(55)}
  ;

goto_stmt
  : goto_kw NAMEX                                {E(21)}
  ;

goto_kw
  : GOTO                                         {E(50)}
  | GO TO                                        {E(50)}
  ;

call_stmt
  : CALL call_name call_open call_args call_close
  ;

call_name
  : NAMEX                                        {E(38, 76)}
  ;

drop_stmt
  : DROP drop_items                              {E(2)}
  ;

drop_items
  : drop_item
  | drop_items drop_item
  ;

drop_item
  : NAMEX                                        {E(52)}
  ;

retain_stmt
  : RETAIN retain_items                          {E(2)}
  ;

/* Names only: no action writes an initial value, so "RETAIN N 0;" is
   refused rather than translated without its value. */
retain_items
  : retain_item
  | retain_items retain_item
  ;

retain_item
  : NAMEX                                        {E(53)}
  ;

/* SUBSTR(name, pos[, len]) = value; becomes lsubstr(name, pos, len, value). */
lsubstr_stmt
  : lsubstr_kw lsubstr_open lsubstr_name lsubstr_comma expr lsubstr_len RPAREN lsubstr_eq expr  {E(26)}
  ;

lsubstr_kw
  : SUBSTR                                       {E(45)}
  ;

lsubstr_open
  : LPAREN                                       {E(49)}
  ;

lsubstr_name
  : NAMEX                                        {E(46)}
  ;

lsubstr_comma
  : COMMA                                        {E(30)}
  ;

lsubstr_len
  : %empty                                       {E(47)}
  | lsubstr_comma expr
  ;

lsubstr_eq
  : EQSYM                                        {E(30)}
  ;

/* ---- expressions ---- */

expr
  : primary
  | expr add_op expr                             %prec PLUS
  | expr mul_op expr                             %prec STAR
  | expr pow_op expr                             {E(26)} %prec POWER
  | unary_minus expr                             %prec UMINUS
  | expr cmp_op expr                             {E(72)} %prec EQSYM
  | expr missing_cmp                             {E(72)}
  | missing_then_cmp
  | expr and_op expr                             %prec AND
  | expr or_op expr                              %prec OR
  | not_op expr                                  {E(72, 26)} %prec NOT
  | in_expr
  ;

add_op
  : PLUS                                         {E(21)}
  | MINUS                                        {E(21)}
  ;

mul_op
  : STAR                                         {E(21)}
  | SLASH                                        {E(21)}
  ;

pow_op
  : POWER                                        {E(79, 30)}
  ;

unary_minus
  : MINUS                                        {E(80, 81)}
  ;

/* Every comparison first records its operator (32), so that a character
   comparison picks the routine that the operator names. Not-equal is the
   equality test negated (1/500, taken back by 1/501 when the comparison
   is complete). "<", LT, ">=" and GE take no missing value after them
   (%prec MISSING: see missing_cmp). */
cmp_op
  : EQSYM                                        {E(73, 31)}
  | EQ                                           {E(73, 31)}
  | NESYM                                        {E(73, 71, 92)}
  | NE                                           {E(73, 71, 92)}
  | LTSYM                                        {E(73, 89)} %prec MISSING
  | LT                                           {E(73, 89)} %prec MISSING
  | LESYM                                        {E(73, 43)}
  | LE                                           {E(73, 70)}
  | GTSYM                                        {E(73, 90)}
  | GT                                           {E(73, 90)}
  | GESYM                                        {E(73, 91)} %prec MISSING
  | GE                                           {E(73, 69)} %prec MISSING
  ;

/* A comparison with the missing value, which is smaller than every
   number: "Y > ." holds when Y is present, "Y <= ." when it is missing,
   "Y < ." never and "Y >= ." always. "=", "<=" and not-equal reach the
   missing value test (9) on the cmp_op road. ">" and GT take the "."
   here (MISSING stands above the comparisons) and make it the not-equal
   test: the operator read from the "." is equality (32), negation on
   (1/500), "!=" for the test to step back over (13/21), the test (9).
   The other alternatives are never taken: cmp_op's "<", LT, ">=" and GE
   share MISSING's level and, being non-associative, make the "." after
   them a syntax error rather than a constant condition. */
missing_cmp
  : GTSYM missing_present
  | GT missing_present
  | LTSYM MISSING
  | LT MISSING
  | GESYM MISSING
  | GE MISSING
  ;

missing_present
  : MISSING                                      {E(73, 71, 92, 93)} %prec EQSYM
  | missing_then_cmp
  ;

/* A comparison operator right after a "." is refused: the missing value
   test reads the operand in front of the operator, so the missing value
   is no left operand, and "Y > . > 1" is a chain of comparisons, which
   the comparisons' level refuses elsewhere. Never taken: a "." has that
   level (%prec EQSYM), and a non-associative operator after it is a
   syntax error. */
missing_then_cmp
  : MISSING cmp_op expr
  ;

and_op
  : AND                                          {E(68)}
  | AMP                                          {E(68)}
  ;

or_op
  : OR                                           {E(48)}
  | BAR                                          {E(48)}
  ;

/* NOT writes "!(" in front of its operand and ")" after it: "!" alone
   would bind to the first name of a comparison. A character comparison
   inserted inside needs no negation of its own. */
not_op
  : NOT                                          {E(74, 49)}
  | CARET                                        {E(74, 49)}
  ;

primary
  : NAMEX                                        {E(19)}
  | INT                                          {E(16)}
  | NBR                                          {E(37, 16)}
  | QS                                           {E(94)}
  | MISSING                                      {E(93)} %prec EQSYM
  | paren_open expr paren_close
  | array_ref subscript_open expr subscript_close
  | call_head call_open call_args call_close
  ;

paren_open
  : LPAREN                                       {E(21)}
  ;

paren_close
  : RPAREN                                       {E(21)}
  ;

array_ref
  : NAMEX                                        {E(19)}
  ;

/* A subscript is written 1-based into a 0-based C index. */
subscript_open
  : LBRACKET                                     {E(65, 87, 49)}
  | LBRACE                                       {E(65, 87, 49)}
  ;

subscript_close
  : RBRACKET                                     {E(26, 88)}
  | RBRACE                                       {E(26, 88)}
  ;

call_head
  : NAMEX                                        {E(76)}
  | SUBSTR                                       {E(76)}
  ;

call_open
  : LPAREN                                       {E(84, 17)}
  ;

call_close
  : RPAREN                                       {E(86)}
  ;

call_args
  : %empty
  | call_arg_list
  ;

/* After a comma the tokenizer reads a format where one may stand (option 2). */
call_arg_list
  : call_arg
  | call_arg_list call_comma call_arg            {E(36)}
  ;

call_comma
  : COMMA                                        {E(85, 21, 32)}
  ;

call_arg
  : expr
  | FMT                                          {E(82)}
  ;

/* name IN (v, ...) and name NOTIN (v, ...): the name is taken off the line
   (11) and written again in front of every comparison (28); NOTIN puts a
   "!" in front first, which stays at the end of the line when the name is
   taken off. A quoted value is compared with " streq(" (13/32). */
in_expr
  : in_name in_mark IN in_open in_items in_close
  | in_name in_notmark NOTIN in_open in_items in_close
  ;

in_name
  : NAMEX                                        {E(19)}
  ;

in_mark
  : %empty                                       {E(75)}
  ;

in_notmark
  : %empty                                       {E(74, 75)}
  ;

in_open
  : LPAREN                                       {E(49)}
  ;

in_close
  : RPAREN                                       {E(26)}
  ;

in_items
  : in_item
  | in_items in_sep in_item
  ;

in_sep
  : COMMA                                        {E(48)}
  ;

in_item
  : in_head in_value
  | in_str_head QS                               {E(16, 26)}
  ;

in_head
  : %empty                                       {E(40, 73, 31)}
  ;

in_str_head
  : %empty                                       {E(28, 40, 30)}
  ;

in_value
  : INT                                          {E(16)}
  | NBR                                          {E(16)}
  | in_minus INT                                 {E(16)}
  | in_minus NBR                                 {E(16)}
  ;

in_minus
  : MINUS                                        {E(21)}
  ;
