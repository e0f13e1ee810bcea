# The differences between two sets' figures as R's survey package gives them, kept in
# differences_r.tsv beside this script so that the test suite does not need R:
#
#   Rscript tests/survey/differences.R build/kesta.mdb tests/survey/differences_r.tsv
#
# The design is the store's: strata `stratum5`, units `psu5` numbered within their stratum
# (nest = TRUE), weights `adjwt5`; the columns of `main` hold each building's value times its
# weight, so the survey variables are the columns over the weight. Each pair's records fall in
# four disjoint groups (in both sets, in the set only, in the reference only, in neither);
# svyby(..., covmat = TRUE) gives the groups' totals with their covariances over the whole
# design, and svycontrast the difference of the two sets' figures built from them (a ratio's by
# the delta method), so that sets sharing records carry their covariance. The interval is
# Student's t with degf() of the design restricted to the records of either set.
suppressPackageStartupMessages({
  library(survey)
  library(RSQLite)
})

args <- commandArgs(trailingOnly = TRUE)
database <- if (length(args) >= 1) args[1] else "build/kesta.mdb"
output <- if (length(args) >= 2) args[2] else "tests/survey/differences_r.tsv"

# Pairs of sets as SQL conditions on `main`: the set, then the reference.
pairs <- data.frame(
  name = c("nested", "nested within offices", "overlapping", "disjoint", "the same",
           "one unit"),
  set = c("PBA5 = '02' and region5 = 3 and yrconc5 in (10, 11)",
          "PBA5 = '02' and region5 = 3",
          "PBA5 = '02'",
          "PBA5 = '02'",
          "region5 = 2",
          "psu5 = 1201 and PBA5 = '02'"),
  reference = c("1",
                "PBA5 = '02'",
                "region5 = 3",
                "PBA5 = '05'",
                "region5 = 2",
                "psu5 = 1201"),
  stringsAsFactors = FALSE)

# Figures: id as the program names it, numerator and denominator (the survey variables below;
# "" for a total) and the scale of the figure.
figures <- data.frame(
  id = c("nbuildings", "floorspace", "floorspaceperbld", "floorspaceperworker",
         "consumption:4:1", "consumption:7:3", "expenditures:7:2", "lighting:2:3"),
  num = c("one", "sqft", "sqft", "sqft", "fk", "mf", "exp", "fluorsf"),
  den = c("", "", "one", "nwker", "", "sqft", "one", "sqft"),
  scale = c(1e-3, 1e-6, 1e-3, 1, 1e-9, 1, 1, 1),
  stringsAsFactors = FALSE)

con <- dbConnect(SQLite(), database)
conditions <- paste0(", (", c(pairs$set, pairs$reference), ") as c", seq_len(2 * nrow(pairs)),
                     collapse = "")
main <- dbGetQuery(con, paste0(
  "select stratum5, psu5, adjwt5, sqft5, nwker5, fkbtu5, mfbtu5, fluorsf, ",
  "coalesce(elexp, 0) + coalesce(ngexp, 0) + coalesce(fkexp, 0) + coalesce(stexp, 0) + ",
  "coalesce(hwexp, 0) as expenditure", conditions, " from main order by rowid"))
dbDisconnect(con)

own <- function(x) ifelse(is.na(x), 0, x) / main$adjwt5
data <- data.frame(stratum5 = main$stratum5, psu5 = main$psu5, adjwt5 = main$adjwt5,
                   one = 1, sqft = own(main$sqft5), nwker = own(main$nwker5),
                   fk = own(main$fkbtu5), mf = own(main$mfbtu5), exp = own(main$expenditure),
                   fluorsf = own(main$fluorsf))
design <- svydesign(ids = ~psu5, strata = ~stratum5, weights = ~adjwt5, nest = TRUE,
                    data = data)
variables <- c("one", "sqft", "nwker", "fk", "mf", "exp", "fluorsf")

rows <- list()
for (p in seq_len(nrow(pairs))) {
  inSet <- main[[paste0("c", p)]] == 1
  inRef <- main[[paste0("c", nrow(pairs) + p)]] == 1
  part <- ifelse(inSet & inRef, "both", ifelse(inSet, "set", ifelse(inRef, "ref", "none")))
  d <- update(design, part = factor(part))
  totals <- svyby(as.formula(paste("~", paste(variables, collapse = "+"))), ~part, d, svytotal,
                  covmat = TRUE)
  groups <- rownames(totals)
  # A set's total of a variable: the sum of its groups' totals present in the sample.
  total <- function(variable, parts) {
    present <- intersect(parts, groups)
    if (length(present) == 0) return("0")
    paste0("(", paste0("`", present, ":", variable, "`", collapse = " + "), ")")
  }
  figure <- function(f, parts) {
    if (figures$den[f] == "") return(paste0(figures$scale[f], " * ", total(figures$num[f], parts)))
    paste0(figures$scale[f], " * ", total(figures$num[f], parts), " / ",
           total(figures$den[f], parts))
  }
  df <- degf(subset(design, inSet | inRef))
  for (f in seq_len(nrow(figures))) {
    a <- figure(f, c("both", "set"))
    b <- figure(f, c("both", "ref"))
    contrasts <- list(diff = str2lang(paste0("(", a, ") - (", b, ")")),
                      percent = str2lang(paste0("100 * ((", a, ") / (", b, ") - 1)")))
    # Within one unit a ratio's difference has no variance; rounding can make it negative,
    # whose root R gives as NaN (and warns).
    result <- suppressWarnings(svycontrast(totals, contrasts))
    estimate <- coef(result)
    se <- suppressWarnings(SE(result))
    t <- if (df >= 1) qt(0.975, df) else NA
    rows[[length(rows) + 1]] <- data.frame(
      pair = pairs$name[p], set = pairs$set[p], reference = pairs$reference[p],
      figure = figures$id[f], diff = estimate[["diff"]], se = se[["diff"]], df = df,
      low = estimate[["diff"]] - t * se[["diff"]], high = estimate[["diff"]] + t * se[["diff"]],
      percent = estimate[["percent"]], percentSe = se[["percent"]], stringsAsFactors = FALSE)
  }
}
out <- do.call(rbind, rows)
numbers <- c("diff", "se", "low", "high", "percent", "percentSe")
out[numbers] <- lapply(out[numbers], function(x) sprintf("%.17g", x))
write.table(out, output, sep = "\t", quote = FALSE, row.names = FALSE, na = "NA")
