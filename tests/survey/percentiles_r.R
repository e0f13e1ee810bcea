# Expected percentiles, intervals and means for test_percentiles.cpp, computed with R's survey
# package from the records of percentiles_data.csv. The suite reads the result,
# percentiles_r.csv, and does not need R.
#
#   Rscript tests/survey/percentiles_r.R                     # percentiles_r.csv from the data
#   Rscript tests/survey/percentiles_r.R --data kesta.mdb    # first the data, from a database
#
# The data: every 20th record of the database, each weight rounded to a whole number and every
# weighted column rounded to a whole multiple of it, so that the file holds integers that every
# reader takes exactly, and sums of weights are exact; a few records added, written over or
# picked for the edge cases (see make_data below).
#
# The figures are svyquantile(..., qrule = "math", interval.type = "mean") and svymean, with
# three departures, where the program follows its own definitions:
# - Q(p) is the smallest value at which the weighted share at or below it reaches p. R's "math"
#   rule gives the second smallest value when the first value's share alone exceeds p (Q(0)
#   too); here it is the smallest.
# - An interval's end whose share F -+ t s falls below 0 or above 1 is Q(0) or Q(1); R gives NaN.
# - Without degrees of freedom (all buildings in one unit) there is no interval, and the mean
#   has no standard error either.
# Each figure is checked against svyquantile's own wherever the departures do not apply.

suppressMessages({
  library(survey)
  library(DBI)
  library(RSQLite)
})
options(survey.lonely.psu = "certainty")

args <- commandArgs(trailingOnly = TRUE)
self <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
here <- dirname(normalizePath(self))
data_file <- file.path(here, "percentiles_data.csv")
out_file <- file.path(here, "percentiles_r.csv")

# A number R stores as a design weight through its reciprocal, as svydesign does, and reads back
# unchanged.
round_trips <- function(x) x == 0 | 1 / (1 / x) == x
whole_weight <- function(x) {
  x <- pmax(1, round(x))
  while (any(!round_trips(x))) x[!round_trips(x)] <- x[!round_trips(x)] + 1
  x
}

make_data <- function(path) {
  con <- dbConnect(SQLite(), path)
  on.exit(dbDisconnect(con))
  m <- dbGetQuery(con, paste(
    "select stratum5, psu5, adjwt5, sqft5, nwker5, elbtu5, ngbtu5, fkbtu5, stbtu5, mfbtu5,",
    "PBA5, region5 from main where rowid % 20 = 0 order by rowid"))
  w <- whole_weight(m$adjwt5)
  own <- function(col) m[[col]] / m$adjwt5
  d <- data.frame(stratum5 = m$stratum5, psu5 = m$psu5, adjwt5 = w)
  d$sqft5 <- w * round(own("sqft5"))
  for (col in c("nwker5", "elbtu5", "ngbtu5", "fkbtu5", "stbtu5", "mfbtu5"))
    d[[col]] <- w * round(own(col))
  # Floorspace weights too must survive the reciprocal: the building grows a little.
  bad <- !round_trips(d$sqft5)
  while (any(bad)) {
    d$sqft5[bad] <- d$sqft5[bad] + w[bad]
    bad <- !round_trips(d$sqft5)
  }
  d$PBA5 <- m$PBA5
  d$region5 <- m$region5
  d$pick <- 0

  # Ties: copies of a few buildings at twice and four times the weight, every weighted column
  # multiplied alike, so that their values are those of the building to the last bit; placed in
  # the units of other buildings.
  copies <- d[c(3, 8, 15, 16, 42), ]
  for (f in c(2, 4)) {
    more <- copies
    for (col in c("adjwt5", "sqft5", "nwker5", "elbtu5", "ngbtu5", "fkbtu5", "stbtu5", "mfbtu5"))
      more[[col]] <- f * more[[col]]
    more[, c("stratum5", "psu5")] <- d[c(20, 60, 100, 140, 180) + f, c("stratum5", "psu5")]
    d <- rbind(d, more)
  }
  # Buildings whose values are undefined: no weight, no floorspace.
  d$adjwt5[10] <- 0
  d$sqft5[11] <- 0
  # A stratum of one unit with three buildings, one of them an office of the South.
  d[c(30, 31, 32), c("stratum5", "psu5")] <- data.frame(999, 1)
  d$PBA5[31] <- "02"
  d$region5[31] <- 3
  # The set of one building, and the set of two in two units of one stratum.
  # pick 1: in both sets; pick 2: in the set of two only.
  d$pick[25] <- 1
  d$pick[which(d$stratum5 == d$stratum5[25] & d$psu5 != d$psu5[25])[1]] <- 2
  stopifnot(all(round_trips(d$adjwt5)), all(round_trips(d$sqft5)))
  write.csv(d, data_file, row.names = FALSE, quote = TRUE)
}

if (length(args) == 2 && args[1] == "--data") make_data(args[2])

d <- read.csv(data_file, colClasses = c(PBA5 = "character"))

# The measures, in the program's order: numerator, divisor, scale, fuel of its users.
measures <- list(
  list("mfbtu5", "sqft5", 1, "mfbtu5"), list("elbtu5", "sqft5", 1, "elbtu5"),
  list("ngbtu5", "sqft5", 1, "ngbtu5"), list("fkbtu5", "sqft5", 1, "fkbtu5"),
  list("stbtu5", "sqft5", 1, "stbtu5"), list("elbtu5", "sqft5", 3.02, "elbtu5"),
  list("mfbtu5", "adjwt5", 1e-3, "mfbtu5"), list("mfbtu5", "nwker5", 1e-3, "mfbtu5"),
  list("sqft5", "adjwt5", 1e-3, NA), list("sqft5", "nwker5", 1, NA))
sets <- list(
  all = rep(TRUE, nrow(d)),
  office = d$PBA5 == "02",
  officesouth = d$PBA5 == "02" & d$region5 == 3,
  one = d$pick == 1,
  two = d$pick >= 1)
levels <- c(5, 10, 25, 50, 75, 90, 95)

# Q(p): the smallest value whose share at or below it reaches p.
q_of <- function(x, w, p) {
  o <- order(x)
  if (cumsum(w[o])[1] > p * sum(w)) x[o][1] else survey:::qrule_math(x, w, p)
}

checked <- 0
one_case <- function(set, design, mi, weight, users) {
  m <- measures[[mi + 1]]
  num <- d[[m[[1]]]]
  den <- d[[m[[2]]]]
  wt <- if (weight == 1) d$sqft5 else d$adjwt5
  keep <- sets[[set]] & d$adjwt5 > 0 & den != 0 & wt > 0
  if (users) keep <- keep & d[[m[[4]]]] != 0
  dd <- d
  dd$value <- ifelse(den != 0, m[[3]] * num / den, 0)
  dd$wt <- ifelse(wt > 0, wt, 1) # outside the set; only its design matters
  des <- if (design == "design") {
    svydesign(ids = ~psu5, strata = ~stratum5, weights = ~wt, data = dd, nest = TRUE)
  } else {
    svydesign(ids = ~1, weights = ~wt, data = dd)
  }
  sub <- subset(des, keep)
  x <- dd$value[keep]
  w <- dd$wt[keep]
  df <- degf(sub)
  t <- if (df >= 1) qt(0.975, df) else NaN
  row <- list(set = set, design = design, measure = mi, weight = weight,
              usersonly = as.integer(users), n = sum(sets[[set]]), reporting = sum(keep),
              df = df)
  first <- cumsum(w[order(x)])[1]
  r_rule <- function(p) first <= p * sum(w)
  # Without degrees of freedom qt() warns of the NaN it gives; the NaN is the answer.
  r <- suppressWarnings(
    svyquantile(~value, sub, levels / 100, qrule = "math", interval.type = "mean")$value)
  for (i in seq_along(levels)) {
    p <- levels[i] / 100
    qhat <- q_of(x, w, p)
    share <- svymean(~I(as.numeric(value <= qhat)), sub)
    f <- coef(share)[[1]]
    s <- SE(share)[[1]]
    lo <- hi <- se <- NaN
    if (df >= 1) {
      lo <- q_of(x, w, max(0, f - t * s))
      hi <- q_of(x, w, min(1, f + t * s))
      se <- (hi - lo) / (2 * t)
    }
    # Where R's own rule applies, the figures are R's to the last bit.
    if (r_rule(p)) {
      stopifnot(r[i, 1] == qhat)
      ends <- !is.nan(r[i, 2]) && !is.nan(r[i, 3]) && r_rule(f - t * s)
      if (ends) stopifnot(r[i, 2] == lo, r[i, 3] == hi, abs(r[i, 4] - se) <= 1e-15 * abs(se))
      checked <<- checked + 1 + ends
    }
    row[[paste0("q", levels[i])]] <- qhat
    row[[paste0("low", levels[i])]] <- lo
    row[[paste0("high", levels[i])]] <- hi
    row[[paste0("se", levels[i])]] <- se
  }
  mean <- svymean(~value, sub)
  est <- coef(mean)[[1]]
  se <- if (df >= 1) SE(mean)[[1]] else NaN
  lo <- hi <- NaN
  if (df >= 1) {
    if (se == 0) {
      lo <- hi <- est
    } else if (est > 0) {
      lo <- est * exp(-t * se / est)
      hi <- est * exp(t * se / est)
    } else {
      lo <- max(0, est - t * se)
      hi <- est + t * se
    }
  }
  row$mean <- est
  row$meanse <- se
  row$meanlow <- lo
  row$meanhigh <- hi
  row
}

cases <- list()
add <- function(...) cases[[length(cases) + 1]] <<- one_case(...)
for (mi in 0:9) for (weight in 0:1) add("all", "design", mi, weight, FALSE)
for (mi in 0:5) for (set in c("all", "office")) add(set, "design", mi, 0, TRUE)
for (mi in 0:9) add("office", "design", mi, 0, FALSE)
for (weight in 0:1) add("officesouth", "design", 0, weight, FALSE)
add("officesouth", "design", 2, 1, TRUE)
for (set in c("one", "two")) for (mi in c(0, 8)) add(set, "design", mi, 0, FALSE)
for (set in c("all", "office")) for (mi in c(0, 3, 9)) add(set, "approximate", mi, 1, FALSE)

out <- do.call(rbind, lapply(cases, function(r) {
  as.data.frame(lapply(r, function(v) if (is.numeric(v)) sprintf("%.17g", v) else v))
}))
out[out == "NaN"] <- "NA"
write.csv(out, out_file, row.names = FALSE, quote = FALSE)
cat(sprintf("%d cases, %d percentiles and intervals checked against svyquantile, written to %s\n",
            length(cases), checked, out_file))
