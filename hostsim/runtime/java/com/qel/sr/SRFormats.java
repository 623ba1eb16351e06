// Stand-in: the format library the statement runtime receives.
package com.qel.sr;

public class SRFormats {
}
