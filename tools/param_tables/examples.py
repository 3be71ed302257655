"""Example texts written out here instead of taken from the gallery, and the
rules for the rest."""

# Rows whose text is written out.
TEXTS = {
    ("bar", "basic"): 'labels=["Alpha","Beta","Gamma","Delta","Epsilon"], values=[24,38,17,42,29]',
    ("area", "basic"): 'x_labels=["Q1","Q2","Q3","Q4"], series=[[11800,11500,12300,12800],[10500,10900,11100,11400],'
                       '[10700,10800,10500,11300]], series_names=["North","South","East"]',
    ("gauge", "sparkline"): 'value=72, min_val=0, max_val=100, label="Score", history=[55,58,60,57,63,66,64,68,70,72], '
                            'base_style="tick", variant="sparkline"',
    ("gauge", "basic"): 'value=72, min_val=0, max_val=100, label="Score"',
    ("globe", "basic"): 'lats=[10,20,-10], lons=[5,15,-20], values=[100,200,150]',
    ("facet", "basic"): 'family="bar", facet_by=["North","North","South","South","East","East"], '
                        'labels=["Q1","Q2","Q1","Q2","Q1","Q2"], values=[4,6,3,5,7,2], cols=3',
    ("facet", "faceted_histogram"): 'family="histogram", facet_by=["Lunch","Lunch","Lunch","Lunch","Dinner","Dinner",'
                                    '"Dinner","Dinner"], values=[12.5,16.9,14.2,18.3,21.7,24.1,19.6,27.4], cols=2',
    ("facet", "faceted_lineplot"): 'family="line", facet_by=["Paris","Paris","Paris","Paris","Lyon","Lyon","Lyon",'
                                   '"Lyon"], labels=["Jan","Feb","Mar","Apr","Jan","Feb","Mar","Apr"], '
                                   'values=[4.9,5.6,8.8,11.5,3.2,4.8,8.4,11.9], cols=2',
    ("facet", "many_facets"): 'family="bar", facet_by=["A","A","B","B","C","C","D","D","E","E","F","F"], '
                              'labels=["x","y","x","y","x","y","x","y","x","y","x","y"], '
                              'values=[3,5,4,2,6,3,5,5,2,7,4,4], cols=3',
    ("facet", "multiple_conditional_kde"): 'family="kde", facet_by=["Setosa","Setosa","Setosa","Setosa","Setosa",'
                                           '"Virginica","Virginica","Virginica","Virginica","Virginica"], '
                                           'values=[5.1,4.9,4.7,5.0,5.4,6.3,5.8,7.1,6.5,7.6], cols=2',
    ("facet", "three_variable_histogram"): 'family="histogram", facet_by=["Male","Male","Male","Male","Female",'
                                           '"Female","Female","Female"], values=[3.1,2.0,4.7,3.5,2.5,3.0,1.8,4.2], '
                                           'cols=2',
    ("isosurface", "basic"): ("x=[-1,-0.5,0,0.5,1], y=[-1,-0.5,0,0.5,1], z=[-1,-0.5,0,0.5,1], field=["
                              '3.4,2.65,2.4,2.65,3.4,2.35,1.6,1.35,1.6,2.35,2,1.25,1,1.25,2,2.35,1.6,1.35,1.6,2.35,3.4,2.65,2.4,2.65,3.4,2.65,1.9,1.65,1.9,2.65,1.6,0.85,0.6,0.85,1.6,1.25,0.5,0.25,0.5,1.25,1.6,0.85,0.6,0.85,1.6,2.65,1.9,1.65,1.9,2.65,2.4,1.65,1.4,1.65,2.4,1.35,0.6,0.35,0.6,1.35,1,0.25,0,0.25,1,1.35,0.6,0.35,0.6,1.35,2.4,1.65,1.4,1.65,2.4,2.65,1.9,1.65,1.9,2.65,1.6,0.85,0.6,0.85,1.6,1.25,0.5,0.25,0.5,1.25,1.6,0.85,0.6,0.85,1.6,2.65,1.9,1.65,1.9,2.65,3.4,2.65,2.4,2.65,3.4,2.35,1.6,1.35,1.6,2.35,2,1.25,1,1.25,2,2.35,1.6,1.35,1.6,2.35,3.4,2.65,2.4,2.65,3.4'
                              "], iso_level=0.6"),
    ("pie", "donut"): 'labels=["Café","Thé","Jus d\'orange","Eau \\"pétillante\\""], values=[38,24,17,13], '
                      'center_text="92", center_subtext="tasses", variant="donut"',
    ("wordcloud", "basic"): 'words=["données","graphique","vitesse","échelle","légende","série","axe","couleur"], '
                            'frequencies=[100,92,85,77,70,64,58,51]',
}

# Option keys that carry a variant's data (beside the data record's keys).
DATA_LIKE = ["history", "words", "frequencies"]

# Needed keys read from the family's code where dropping one still leaves
# placeholder marks (zero-valued rings, empty dials) on the page.
NEEDED = {
    ("pie", "nested"): ["labels", "values"],
    ("pulse", "filled"): ["values"],
    ("pulse", "outlined"): ["values"],
    ("pulse", "radial"): ["values"],
    ("pulse", "wave"): ["values"],
}
