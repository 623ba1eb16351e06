// Stand-in: the user's format library.
package com.qel.sr;

public class TrelvoxUserFormats extends SRFormats {
}
